SELECT i.id_recepcao_item_rastreado,
       r.id_recepcao_produto id_ordemRecebimento,
       r.data_recepcao,
       pr.codigo_produto,
       SUBSTR(pr.descricao, 1, 40) descricao,
       i.sif,
       NVL(i.tipo_documento, r.tipo_certificado) tipo_documento,
       NVL(i.numero_documento, r.numero_certificado) numero_documento,
       i.data_producao,
       i.data_validade,
       i.lote,
       i.codigo_unidade_medida,
       SUM(CASE WHEN l.id_item_recepcao_produto IS NOT NULL THEN l.peso ELSE 0 END) Recepcionado,
       SUM(CASE WHEN l.id_item_recepcao_produto IS NULL AND l.id_tabela_pcp IS NOT NULL
                 AND l.id_item_lote_devolucao IS NULL THEN l.peso ELSE 0 END) Produzido,
       SUM(CASE WHEN l.id_item_recepcao_produto IS NOT NULL THEN l.peso ELSE 0 END) -
       SUM(CASE WHEN l.id_item_recepcao_produto IS NULL AND l.id_tabela_pcp IS NOT NULL
                 AND l.id_item_lote_devolucao IS NULL THEN l.peso ELSE 0 END) Saldo
  FROM dravo_pcp.recepcao_item_rastreado i,
       dravo_ven.recepcao_produto r,
       dravo_ven.produto pr,
       dravo_pcp.lote_entrada l
 WHERE r.id_recepcao_produto = i.id_recepcao_produto
   AND pr.sequencial_produto = i.sequencial_produto
   AND l.id_rastreio_origem = i.id_recepcao_item_rastreado
   AND nvl(i.ignorar_recepcao,0) = 0
   AND i.id_recepcao_item_rastreado = :id_recepcao_item_rastreado
 GROUP BY i.id_recepcao_item_rastreado, r.id_recepcao_produto, r.data_recepcao,
          pr.codigo_produto, SUBSTR(pr.descricao, 1, 40), i.sif,
          NVL(i.tipo_documento, r.tipo_certificado), NVL(i.numero_documento, r.numero_certificado),
          i.data_producao, i.data_validade, i.lote, i.codigo_unidade_medida