-- DRAVO_FIN: finance.
-- Tables are added here as the stations need them.

-- Cities and postcodes (a farm's city is found through its postcode).
CREATE TABLE DRAVO_FIN.CIDADE (
  CODIGO    NUMBER(10) NOT NULL PRIMARY KEY,
  DESCRICAO VARCHAR2(60),
  UF        VARCHAR2(2)
);
CREATE TABLE DRAVO_FIN.CEP (
  CEP           VARCHAR2(9) NOT NULL PRIMARY KEY,
  CODIGO_CIDADE NUMBER(10)
);
