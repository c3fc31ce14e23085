// Without libFuzzer (the GCC build): runs a fuzz target on each file named, or on each file of
// each folder named, so the seed corpus is a quick regression of the normal suite. Each input
// runs twice, to check that a target keeping its form or database between inputs resets it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    qputenv("DRAVO_FUZZ_CONFERE", "1");
    int vistos = 0;
    for (int i = 1; i < argc; ++i) {
        const QFileInfo alvo(QString::fromLocal8Bit(argv[i]));
        QStringList arquivos;
        if (alvo.isDir()) {
            for (const QFileInfo &f : QDir(alvo.filePath()).entryInfoList(QDir::Files, QDir::Name))
                arquivos << f.filePath();
        } else {
            arquivos << alvo.filePath();
        }
        for (const QString &caminho : arquivos) {
            QFile f(caminho);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "não abre: %s\n", qPrintable(caminho));
                return 1;
            }
            const QByteArray dados = f.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(dados.constData()), size_t(dados.size()));
            ++vistos;
        }
    }
    std::printf("%d entradas\n", vistos);
    return vistos > 0 ? 0 : 1;
}
