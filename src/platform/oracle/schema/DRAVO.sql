-- DRAVO: the host's own schema.

-- Session parameters the host writes before attaching a station.
CREATE TABLE DRAVO.DRAVO_SESSION (
  NAME    VARCHAR2(100) NOT NULL,
  N_VALUE NUMBER,
  C_VALUE VARCHAR2(4000)
);

-- Scratch IN-lists, keyed by small numbers per purpose.
CREATE TABLE DRAVO.CLAUSULA_IN (
  CHAVE    NUMBER(10) NOT NULL,
  NUMERO   NUMBER,
  DATA     DATE,
  CARACTER VARCHAR2(4000)
);
CREATE INDEX DRAVO.IX_CLAUSULA_IN_CHAVE ON DRAVO.CLAUSULA_IN (CHAVE);

-- Audit rows.
CREATE TABLE DRAVO.LOG_DRAVO (
  USUARIO    VARCHAR2(30),
  DATA       DATE,
  FORM       VARCHAR2(100),
  ACTION     VARCHAR2(100),
  OBSERVACAO VARCHAR2(4000)
);

-- Host configuration: one row; columns are added as the stations read them.
CREATE TABLE DRAVO.CONFIG_DRAVO (
  ATIVA_LOG_AUDITORIA    NUMBER(1),
  LAYOUT_PESAGEM_CARCACA VARCHAR2(30),
  ARQUIVO_BALANCA        VARCHAR2(255),
  UTILIZA_RASTREABILIDADE NUMBER(1) DEFAULT 0
);

-- Form permissions per database user (stand-in table behind PKG_DRAVO.GET_NO_INSERT,
-- GET_NO_UPDATE and GET_NO_DELETE; a user without a row may do everything).
CREATE TABLE DRAVO.PERMISSAO_USUARIO (
  USUARIO   VARCHAR2(30) NOT NULL PRIMARY KEY,
  NO_INSERT NUMBER(1) DEFAULT 0,
  NO_UPDATE NUMBER(1) DEFAULT 0,
  NO_DELETE NUMBER(1) DEFAULT 0
);

-- A sequence for the tests of the stand-in.
CREATE SEQUENCE DRAVO.SEQ_TESTE START WITH 1 INCREMENT BY 1;

-- Companies a database user may work for (PERMISSAO 1); the station lists their lines only.
CREATE TABLE DRAVO.PERMISSAO_EMPRESA (
  USUARIO        VARCHAR2(30) NOT NULL,
  CODIGO_EMPRESA NUMBER(10)   NOT NULL,
  PERMISSAO      NUMBER(1)    DEFAULT 1
);

-- People and firms: cattle farmers and livestock advisers of the purchase orders.
CREATE TABLE DRAVO.ENTIDADE (
  ID_ENTIDADE NUMBER(10)    NOT NULL PRIMARY KEY,
  NOME        VARCHAR2(100)
);
