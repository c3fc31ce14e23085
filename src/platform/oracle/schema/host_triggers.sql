-- What the host database does by itself when the stations write (SQLite triggers, run as they
-- stand, not through the Oracle translator).

-- A new carcass row takes the next classified slaughter record of its lot and slaughter date
-- that has no carcass yet, in the order the classification left them (a carcass already given
-- its record, as the rendering plant's, takes none); deleting the row (a reversal) frees it.
CREATE TRIGGER "DRAVO_PEC.TG_CARCACA_PESAGEM_REGISTRO" AFTER INSERT ON "DRAVO_PEC.CARCACA_PESAGEM"
  WHEN NOT EXISTS (SELECT 1 FROM "DRAVO_PEC.REGISTRO_ABATE" L WHERE L.ID_CARCACA_PESAGEM = NEW.ID_CARCACA_PESAGEM)
BEGIN
  UPDATE "DRAVO_PEC.REGISTRO_ABATE" SET ID_CARCACA_PESAGEM = NEW.ID_CARCACA_PESAGEM
   WHERE ID_REGISTRO_ABATE = (SELECT R.ID_REGISTRO_ABATE FROM "DRAVO_PEC.REGISTRO_ABATE" R
                               WHERE R.ID_LOTE_ABATE = NEW.ID_LOTE_ABATE AND R.CLASSIFICADO = 1
                                 AND R.ID_CARCACA_PESAGEM IS NULL
                                 AND R.DATA_ABATE = (SELECT L.DATA FROM "DRAVO_PEC.LOTE_ABATE" L
                                                      WHERE L.ID_LOTE_ABATE = NEW.ID_LOTE_ABATE)
                               ORDER BY R.DATA_CLASSIFICACAO, R.SEQUENCIA_CLASSIFICACAO, R.SEQUENCIA_ABATE
                               LIMIT 1);
END;
CREATE TRIGGER "DRAVO_PEC.TG_CARCACA_PESAGEM_ESTORNO" AFTER DELETE ON "DRAVO_PEC.CARCACA_PESAGEM"
BEGIN
  UPDATE "DRAVO_PEC.REGISTRO_ABATE" SET ID_CARCACA_PESAGEM = NULL
   WHERE ID_CARCACA_PESAGEM = OLD.ID_CARCACA_PESAGEM;
END;

-- The classification form leaves the band-A time and user to the database: a record becoming
-- classified takes the server time and the session's user, once.
CREATE TRIGGER "DRAVO_PEC.TG_REGISTRO_ABATE_CLASSIFICADO" AFTER UPDATE OF CLASSIFICADO ON "DRAVO_PEC.REGISTRO_ABATE"
  WHEN NEW.CLASSIFICADO = 1 AND NEW.DATA_CLASSIFICACAO IS NULL
BEGIN
  UPDATE "DRAVO_PEC.REGISTRO_ABATE" SET DATA_CLASSIFICACAO = ORA_SYSDATE(),
         USUARIO_CLASSIFICACAO = COALESCE(NULLIF(NEW.USUARIO_CLASSIFICACAO, ''), ORA_USER())
   WHERE ID_REGISTRO_ABATE = NEW.ID_REGISTRO_ABATE;
END;
