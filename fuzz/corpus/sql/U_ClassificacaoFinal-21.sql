SELECT c.peso1+c.peso2 PESO_TOTAL FROM DRAVO_PEC.CARCACA_PESAGEM c
 WHERE c.id_carcaca_pesagem = :id_carcaca_pesagem