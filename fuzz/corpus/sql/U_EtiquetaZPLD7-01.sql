SELECT B.RESOLUCAO_IMPRESSORA_ZEBRA
  FROM DRAVO_PCP.parametro_balanca b
 WHERE b.codigo_empresa = DRAVO.PKG_DRAVO.Get_Empresa
   AND b.estacao = :estacao