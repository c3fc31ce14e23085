// The scripted sequence of scale-sim: one command per line (or separated by ";").
//
//   every MS                 interval between frames (default from --every)
//   weight KG [xN] [unstable]  N frames carrying KG
//   swing KG DELTA [xN]      N unstable frames alternating KG+DELTA and KG-DELTA
//   garbage ["TEXT"] [xN]    N frames whose weight field holds TEXT (default "-ERR-")
//   raw "BYTES" [xN]         bytes as written (\r \n \t \xNN \\ \")
//   code "TEXT" [xN]         a reader code: TEXT followed by a carriage return
//   pause MS                 silence
//   until "FILE"             the last weight again, frame after frame, until FILE exists
//   mark "FILE"              creates FILE: the frames before it have been written
//   loop                     start again from the first command
//   # ...                    comment
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <stdexcept>

struct Passo {
    enum Tipo { Every, Weight, Swing, Garbage, Raw, Code, Pause, Until, Mark, Loop };
    Tipo tipo = Weight;
    double kg = 0;
    double delta = 0;
    int vezes = 1;
    int ms = 0;
    bool instavel = false;
    QByteArray texto;
};

class ErroScript : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws ErroScript naming the line.
QList<Passo> lerScript(const QString &texto);
QByteArray desescapar(const QString &texto);
