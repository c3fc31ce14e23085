#pragma once
// Mouse-free driving of the classification form: its function keys, the commands scanned from
// barcode sheets ("X" followed by a key name, by the serial reader or a keyboard-wedge reader)
// and the change of the slaughter date.

#include <QString>

class QKeyEvent;
class TF_ClassificacaoFinal;

namespace classificacao {

// The form's key preview: function keys, Ctrl+Shift+D and the keyboard-wedge command buffer.
// True: the key is swallowed.
bool TeclaClassificacao(TF_ClassificacaoFinal &f, QKeyEvent *e);
// A scanned command, upper case; its first character is the prefix and is not read.
void ExecutaComandoCodigoBarras(TF_ClassificacaoFinal &f, const QString &comando);
// Ctrl+Shift+D: asks the slaughter date, then reloads what depends on it.
void AlteraDataAbate(TF_ClassificacaoFinal &f);
// After a date change: the labels and the lists of the form follow the new date.
void RecarregaDataAbate(TF_ClassificacaoFinal &f);
// Forgets the badge or command being read, as the form's opening does: no record, band "AB",
// no keyboard command or address, the badge edit empty and the reading's timers stopped. For a
// harness that keeps one form over many readings; the station never calls it.
void DescartaLeitura(TF_ClassificacaoFinal &f);

// Wires the automatic-printing box of `f`.
void LigaComandos(TF_ClassificacaoFinal &f);

} // namespace classificacao
