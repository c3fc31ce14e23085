SELECT exibir_media_pesagem_carcaca Media, tara_pesagem_carcaca, codigo_almoxarifado_padrao,
       codigo_tipo_movimentacao, utiliza_end_class_final, grava_dados_porta,
       imprime_romaneio_final, aguarda_estabilizacao, etq_abate_sem_rastreabilidade,
       porta_impressao_etq_abate, id_layout_etq_abate, porta_impressao_romaneio_abate,
       utiliza_desclassificacao_banda, valida_classif_final_banda
  FROM dravo_pec.parametros
 WHERE codigo_empresa = :codigo_empresa