-- DRAVO_MAT: materials and outside-service integration.
-- Tables are added here as the stations need them.

-- Outside services: one row per service, one per operation, and the call log written by
-- DRAVO_MAT.PKG_INTEGRACAO_LOG. URL is one column; each client splits it itself.
CREATE TABLE DRAVO_MAT.INTEGRACAO_API (
  ID_INTEGRACAO_API NUMBER(10)     NOT NULL PRIMARY KEY,
  NOME              VARCHAR2(60)   NOT NULL,
  URL               VARCHAR2(255),
  USUARIO           VARCHAR2(100),
  SENHA             VARCHAR2(100),
  DOMINIO           VARCHAR2(100),
  TOKEN             VARCHAR2(4000)
);

CREATE TABLE DRAVO_MAT.INTEGRACAO_RECURSO (
  ID_INTEGRACAO_RECURSO NUMBER(10)    NOT NULL PRIMARY KEY,
  ID_INTEGRACAO_API     NUMBER(10)    NOT NULL,
  NOME_RECURSO          VARCHAR2(60)  NOT NULL,
  STORED_PROCEDURE      VARCHAR2(255)
);

CREATE TABLE DRAVO_MAT.INTEGRACAO_LOG (
  ID_INTEGRACAO_LOG           NUMBER(10)     NOT NULL PRIMARY KEY,
  ID_INTEGRACAO_RECURSO       NUMBER(10),
  DATA_HORA                   DATE,
  IDENTIFICADOR               VARCHAR2(200),
  CHAVE                       NUMBER,
  CHAVE_CARACTER              VARCHAR2(100),
  SITUACAO                    VARCHAR2(30),
  JSON_ENVIO                  CLOB,
  JSON_RETORNO                CLOB,
  MENSAGEM_RETORNO            VARCHAR2(4000),
  RESOLVE_PENDENCIA           NUMBER(1)      DEFAULT 0,
  ID_TALVORENAPI_CONTINGENCIA NUMBER(10),
  USUARIO                     VARCHAR2(30)
);
CREATE SEQUENCE DRAVO_MAT.SEQ_INTEGRACAO_LOG START WITH 1 INCREMENT BY 1;

-- Storage addresses of the stores (the classification reads an address back by description).
CREATE TABLE DRAVO_MAT.ENDERECO_ALMOXARIFADO (
  ID_ENDERECO_ALMOXARIFADO NUMBER(10)   NOT NULL PRIMARY KEY,
  CODIGO_ALMOXARIFADO      NUMBER(10),
  DESCRICAO                VARCHAR2(60),
  ATIVO                    NUMBER(1)    DEFAULT 1
);
