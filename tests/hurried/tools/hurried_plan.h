#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>
#include <random>

// What a hurried user does to the program's window, drawn from a seed: one
// action at a time, each written down whole so that a run can be replayed
// from its log without the seed.
namespace hurried {

enum class Kind { click, doubleClick, rightClick, key, type, paste, resize, wait, restart, check };

// What the clipboard holds when a paste is sent.
enum class Clip {
    cleared,   // no owner at all
    ownerGone, // the program that copied has ended
    noFormats, // an owner that offers nothing
    image,     // a picture only
    urls,      // file links only
    text,      // Italian prose with line breaks
    scripts,   // text of every script, long or short
};

struct Action {
    Kind kind = Kind::wait;
    int x = 0, y = 0;          // click, middle-click paste: thousandths of the window's width and height
    QString keys;              // key: xdotool's names, e.g. "ctrl+shift+l"
    QString text;              // type: what is typed; restart: a prompt sent before the close
    Clip clip = Clip::cleared; // paste
    int length = 0;            // paste: characters of text
    quint64 content = 0;       // paste: the seed of the text
    bool middle = false;       // paste: by the primary selection and a middle click, else Ctrl+V
    int width = 0, height = 0; // resize
    int ms = 0;                // wait: how long; restart: between the prompt and the close

    QJsonObject toJson() const;
    static std::optional<Action> fromJson(const QJsonObject& object);
    bool operator==(const Action&) const = default;
};

// Which actions a plan leaves out (a known fault being mended elsewhere).
struct Avoid {
    bool emptyPastes = false; // pastes of a clipboard without text (the driver then always holds text)
    bool restarts = false;
};

class Plan {
public:
    explicit Plan(quint64 seed, Avoid avoid = {});
    Action next();

private:
    quint64 below(quint64 bound); // uniform in [0, bound)
    int between(int low, int high); // uniform in [low, high]
    std::mt19937_64 random_;
    Avoid avoid_;
    int untilCheck_ = 0;
};

// The text a paste carries: the same for the same clip, length and seed.
QString clipText(Clip clip, int length, quint64 content);

QString kindName(Kind kind);
QString clipName(Clip clip);

} // namespace hurried
