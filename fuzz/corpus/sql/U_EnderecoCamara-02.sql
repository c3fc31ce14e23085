SELECT T.CAMARA, T.CAPACIDADE, T.ENDERECADO, T.CAPACIDADE - T.ENDERECADO RESTANTE
  FROM (SELECT CA.NUMERO_CAMARA || ' - ' || CA.DESCRICAO CAMARA, NVL(CA.CAPACIDADE, 0) CAPACIDADE,
               TRUNC(((SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE R, DRAVO_MAT.ENDERECO_ALMOXARIFADO X
                        WHERE R.ID_ENDERECO_ALMOXARIFADO = X.ID_ENDERECO_ALMOXARIFADO
                          AND X.ID_CAMARA = CA.ID_CAMARA
                          AND R.DATA_ABATE = :data_abate)
                    + DECODE(:utiliza_desclassificacao_banda, 1,
                             (SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE R, DRAVO_MAT.ENDERECO_ALMOXARIFADO X
                               WHERE R.ID_ENDERECO_ALMOXARIFADO_B = X.ID_ENDERECO_ALMOXARIFADO
                                 AND X.ID_CAMARA = CA.ID_CAMARA
                                 AND R.DATA_ABATE = :data_abate), 0))
                    / DECODE(:utiliza_desclassificacao_banda, 1, 2, 1)) ENDERECADO
          FROM DRAVO_MAT.CAMARA CA, DRAVO_MAT.ENDERECO_ALMOXARIFADO E
         WHERE E.ID_CAMARA = CA.ID_CAMARA
           AND E.ID_ENDERECO_ALMOXARIFADO = :id_endereco_almoxarifado) T