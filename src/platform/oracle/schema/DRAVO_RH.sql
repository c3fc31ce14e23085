-- DRAVO_RH: human resources.
-- Tables are added here as the stations need them.

-- Employees, by database user: what the weighing station lets each one do.
CREATE TABLE DRAVO_RH.FUNCIONARIO (
  ID_FUNCIONARIO              NUMBER(10)   NOT NULL PRIMARY KEY,
  NOME                        VARCHAR2(100),
  USERNAME                    VARCHAR2(30),
  PERMITE_LIBERAR_PES_CARCACA NUMBER(1)    DEFAULT 0,
  IMPRIMIR_PESAGEM_CARCACA    NUMBER(1)    DEFAULT 0,
  PERMITE_ACOMPANHAR_PESO_ABATE NUMBER(1)  DEFAULT 0,
  PERMITE_DIGIT_MANUAL_CRACHA NUMBER(1)    DEFAULT 0
);
