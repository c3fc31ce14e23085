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
  UTILIZA_RASTREABILIDADE NUMBER(1) DEFAULT 0,
  GERAR_ESTOQUE_ABATE    VARCHAR2(1),
  TIPO_SEQUENCIA_ABATE   VARCHAR2(1),
  CODIGO_PAIS_EMPRESA    VARCHAR2(10)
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


-- The host's position view of labelled carcasses, kept here as a table with the columns the
-- classification reads: the weighing (ID), its kind ("G" carcass), slaughter date and release.
CREATE TABLE DRAVO.V_POSICAO_ETIQUETA (
  ID             NUMBER(10),
  TIPO           VARCHAR2(1),
  DATA_ABATE     DATE,
  LIBERADO_SAIDA NUMBER(1)
);
CREATE INDEX DRAVO.IX_V_POSICAO_ETIQUETA ON DRAVO.V_POSICAO_ETIQUETA (ID);
