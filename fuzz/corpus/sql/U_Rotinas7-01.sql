SELECT /*RotinasBalanca*/ p.*
  FROM dravo_pcp.parametro_balanca p
 WHERE p.estacao = :nomeEstacao
   AND p.codigo_empresa = :codigoEmpresa