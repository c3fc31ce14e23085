SELECT c.id_classificacao_pesagem FROM DRAVO_PEC.CLASSIFICACAO_PESAGEM c
 WHERE :peso_total between c.peso_inicial and c.peso_final
   AND c.ativo = 1
   AND c.id_especie_gado = :id_especie_gado
   AND c.codigo_empresa = :codigo_empresa