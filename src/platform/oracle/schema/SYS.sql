-- SYS: the parts of Oracle's dictionary the system reads, and the stand-in's own tables.
-- Schema files are Oracle DDL run through the translator (SYS.X becomes the SQLite table
-- "SYS.X"). Statements end with ';'; no PL/SQL blocks here.

-- The version a plant database made from these files carries. Raise it only when a file made
-- before can no longer serve (a table or column it lacks); a comment or a trigger fix keeps it.
-- SCHEMA VERSION 1

-- DUAL: one row, as in Oracle. Unqualified DUAL resolves here through the public synonyms.
CREATE TABLE SYS.DUAL (DUMMY VARCHAR2(1));
INSERT INTO SYS.DUAL (DUMMY) VALUES ('X');

-- USER$: database users (TYPE# 1) and roles (TYPE# 0), as Oracle's dictionary keeps them;
-- SPARE4 holds the password verifier the stand-in checks at logon (never the password).
CREATE TABLE SYS.USER$ (
  USER#  NUMBER(10)    NOT NULL PRIMARY KEY,
  NAME   VARCHAR2(128) NOT NULL UNIQUE,
  TYPE#  NUMBER(1)     DEFAULT 1 NOT NULL,
  SPARE4 VARCHAR2(1000)
);

-- SYSAUTH$: roles granted directly to users (PRIVILEGE# is the role's USER#).
CREATE TABLE SYS.SYSAUTH$ (
  GRANTEE#   NUMBER(10) NOT NULL,
  PRIVILEGE# NUMBER(10) NOT NULL,
  PRIMARY KEY (GRANTEE#, PRIVILEGE#)
);

-- ORA_SEQUENCE (stand-in): the sequences of every schema. CREATE SEQUENCE adds a row;
-- seq.NEXTVAL adds INCREMENT_BY to LAST_VALUE and returns it.
CREATE TABLE SYS.ORA_SEQUENCE (
  SEQUENCE_NAME VARCHAR2(128) NOT NULL PRIMARY KEY,
  LAST_VALUE    NUMBER(28)    NOT NULL,
  INCREMENT_BY  NUMBER(10)    DEFAULT 1 NOT NULL
);
