-- DRAVO_VEN: sales; label and export layouts.

-- People and firms: cattle farmers, livestock advisers and owners of the purchase orders.
CREATE TABLE DRAVO_VEN.ENTIDADE (
  ID_ENTIDADE NUMBER(10)    NOT NULL PRIMARY KEY,
  NOME        VARCHAR2(100)
);

-- Label and export layouts; SQL holds the layout's Oracle query.
CREATE TABLE DRAVO_VEN.LAYOUT_EXP (
  ID_LAYOUT_EXP          NUMBER(10) NOT NULL PRIMARY KEY,
  DESCRICAO              VARCHAR2(100),
  PREFIXO                VARCHAR2(20),
  EXTENSAO               VARCHAR2(10),
  TIPO                   VARCHAR2(1),
  ID_IDIOMA              NUMBER(10),
  SQL                    CLOB,
  ATIVO                  NUMBER(1) DEFAULT 1,
  NOVO_LAYOUT            NUMBER(1) DEFAULT 0,
  DATA_ULTIMA_UTILIZACAO DATE
);

-- Products and product receipts (balance of a traced received item).
CREATE TABLE DRAVO_VEN.PRODUTO (
  SEQUENCIAL_PRODUTO NUMBER(10) NOT NULL PRIMARY KEY,
  CODIGO_PRODUTO     VARCHAR2(20),
  DESCRICAO          VARCHAR2(100)
);
CREATE TABLE DRAVO_VEN.RECEPCAO_PRODUTO (
  ID_RECEPCAO_PRODUTO NUMBER(10) NOT NULL PRIMARY KEY,
  DATA_RECEPCAO       DATE,
  TIPO_CERTIFICADO    VARCHAR2(20),
  NUMERO_CERTIFICADO  VARCHAR2(40)
);
