/*
 * Draws a reproducible stream of simulated user actions from a seed and converts each one to and
 * from JSON for a log. A plan takes every choice from one random engine, so the same seed and the
 * same exclusions give the same actions, and an added or reordered draw changes those that follow.
 * Pastes are logged without their text: the action carries a kind, a length and a seed of its own,
 * from which the text is built again. The word and script tables are therefore part of what a log
 * means, and editing them changes the text that older logs replay.
 */
#include "hurried_plan.h"

#include <QHash>
#include <QStringList>

#include <array>

namespace hurried {

namespace {

// Ties a kind to its spelling in the log. Both directions of the conversion search this table, so
// renaming an entry makes logs with the old name unreadable.
struct Named {
    Kind kind;
    const char* name;
};
constexpr std::array<Named, 10> kKinds{{{Kind::click, "click"},
                                        {Kind::doubleClick, "doubleClick"},
                                        {Kind::rightClick, "rightClick"},
                                        {Kind::key, "key"},
                                        {Kind::type, "type"},
                                        {Kind::paste, "paste"},
                                        {Kind::resize, "resize"},
                                        {Kind::wait, "wait"},
                                        {Kind::restart, "restart"},
                                        {Kind::check, "check"}}};

struct NamedClip {
    Clip clip;
    const char* name;
};
// Same role as the table of kinds, for the clip field of a paste. The order is free, since lookups
// compare values and names, not positions.
constexpr std::array<NamedClip, 7> kClips{{{Clip::cleared, "cleared"},
                                           {Clip::ownerGone, "ownerGone"},
                                           {Clip::noFormats, "noFormats"},
                                           {Clip::image, "image"},
                                           {Clip::urls, "urls"},
                                           {Clip::text, "text"},
                                           {Clip::scripts, "scripts"}}};

// A key combination and its share of the draws: the chance is weight over the sum of all weights,
// now 58, so Escape comes up 5 times in 58.
struct Weighted {
    const char* keys;
    int weight;
};
// The program's shortcuts and the keys a hurried user hits most.
constexpr std::array<Weighted, 33> kKeys{{
    {"ctrl+k", 5},      {"ctrl+v", 4},        {"ctrl+shift+l", 4}, {"Escape", 5},      {"Tab", 5},
    {"shift+Tab", 2},   {"Return", 5},        {"BackSpace", 2},    {"Delete", 1},      {"space", 1},
    {"ctrl+n", 2},      {"ctrl+shift+n", 1},  {"ctrl+z", 1},       {"ctrl+shift+z", 1}, {"ctrl+y", 1},
    {"ctrl+1", 1},      {"ctrl+2", 1},        {"alt+Left", 1},     {"alt+Right", 1},   {"ctrl+plus", 1},
    {"ctrl+minus", 1},  {"ctrl+0", 1},        {"ctrl+t", 1},       {"ctrl+r", 1},      {"ctrl+grave", 1},
    {"ctrl+w", 1},      {"ctrl+b", 1},        {"ctrl+j", 1},       {"ctrl+a", 1},      {"ctrl+c", 1},
    {"Up", 1},          {"Down", 1},          {"Page_Down", 1},
}};

const QStringList& words()
{
    // The literals join into one string before the split, so the space ending each of the first
    // lines keeps two words from fusing.
    static const QStringList w = QStringLiteral(
        "contratto fornitura diffida fattura pagamento termine clausola penale recesso cliente studio "
        "avvocato società parte obbligo garanzia danno risoluzione adempimento scadenza importo euro "
        "allegato pagina documento proposta consulenza riservatezza foro competente legge articolo")
                                     .split(QLatin1Char(' '));
    return w;
}

const QStringList& prompts()
{
    // The short greeting must stay first: a restart skips index 0 when it picks a prompt.
    static const QStringList p{
        QStringLiteral("ciao"),
        QStringLiteral("Prepara una diffida ad adempiere per le due fatture non pagate"),
        QStringLiteral("Aggiungi una pagina con le condizioni di pagamento"),
        QStringLiteral("Riassumi il contratto in tre punti"),
    };
    return p;
}

// A few letters of every script, in order: what a user copies from pages
// in many languages.
const QString& everyScript()
{
    // Built once, on first use, because the scan visits nearly 200,000 code points.
    static const QString text = [] {
        QHash<int, int> taken;
        QString t;
        for (char32_t c = 0x41; c < 0x30000; ++c) {
            const QChar::Category category = QChar::category(c);
            // Relies on the five letter categories being adjacent in Qt's enum, from uppercase to
            // other.
            if (category < QChar::Letter_Uppercase || category > QChar::Letter_Other)
                continue;
            const int script = QChar::script(c);
            // The unknown, inherited and common scripts have the lowest enum values, so this drops
            // letters that belong to no single script. The count then stops each script at four:
            // Latin gives ABCD and E is passed over.
            if (script <= QChar::Script_Common || taken.value(script) >= 4)
                continue;
            // A space goes before the first letter of each new script, except at the very start.
            if (taken.value(script) == 0 && !t.isEmpty())
                t += QLatin1Char(' ');
            taken[script] += 1;
            t += QString::fromUcs4(&c, 1);
        }
        return t;
    }();
    return text;
}

} // namespace

QString kindName(Kind kind)
{
    for (const Named& n : kKinds)
        if (n.kind == kind)
            return QString::fromLatin1(n.name);
    return {};
}

QString clipName(Clip clip)
{
    for (const NamedClip& n : kClips)
        if (n.clip == clip)
            return QString::fromLatin1(n.name);
    return {};
}

// Writes only the fields the kind uses, so a log line stays short; the reader fills the others
// with zero or empty values.
QJsonObject Action::toJson() const
{
    QJsonObject o{{QStringLiteral("action"), kindName(kind)}};
    switch (kind) {
    case Kind::click:
    case Kind::doubleClick:
    case Kind::rightClick:
        o[QStringLiteral("x")] = x;
        o[QStringLiteral("y")] = y;
        break;
    case Kind::key:
        o[QStringLiteral("keys")] = keys;
        break;
    case Kind::type:
        o[QStringLiteral("text")] = text;
        break;
    case Kind::paste:
        o[QStringLiteral("clip")] = clipName(clip);
        o[QStringLiteral("length")] = length;
        // Kept as a string because a JSON number cannot be relied on to hold every unsigned 64-bit
        // value exactly, and one changed digit would give a different text.
        o[QStringLiteral("content")] = QString::number(content);
        o[QStringLiteral("middle")] = middle;
        if (middle) {
            o[QStringLiteral("x")] = x;
            o[QStringLiteral("y")] = y;
        }
        break;
    case Kind::resize:
        o[QStringLiteral("width")] = width;
        o[QStringLiteral("height")] = height;
        break;
    case Kind::wait:
        o[QStringLiteral("ms")] = ms;
        break;
    case Kind::restart:
        o[QStringLiteral("text")] = text;
        o[QStringLiteral("ms")] = ms;
        break;
    case Kind::check:
        break;
    }
    return o;
}

// Returns nothing for an unknown action name, or for a paste with an unknown clip name. Other
// fields are not checked: a missing or mistyped number reads as 0, a missing string as empty.
std::optional<Action> Action::fromJson(const QJsonObject& o)
{
    Action a;
    const QString name = o.value(QStringLiteral("action")).toString();
    bool known = false;
    for (const Named& n : kKinds) {
        if (name == QLatin1String(n.name)) {
            a.kind = n.kind;
            known = true;
        }
    }
    if (!known)
        return std::nullopt;
    a.x = o.value(QStringLiteral("x")).toInt();
    a.y = o.value(QStringLiteral("y")).toInt();
    a.keys = o.value(QStringLiteral("keys")).toString();
    a.text = o.value(QStringLiteral("text")).toString();
    if (a.kind == Kind::paste) {
        const QString clip = o.value(QStringLiteral("clip")).toString();
        known = false;
        for (const NamedClip& n : kClips) {
            if (clip == QLatin1String(n.name)) {
                a.clip = n.clip;
                known = true;
            }
        }
        if (!known)
            return std::nullopt;
    }
    a.length = o.value(QStringLiteral("length")).toInt();
    a.content = o.value(QStringLiteral("content")).toString().toULongLong();
    a.middle = o.value(QStringLiteral("middle")).toBool();
    a.width = o.value(QStringLiteral("width")).toInt();
    a.height = o.value(QStringLiteral("height")).toInt();
    a.ms = o.value(QStringLiteral("ms")).toInt();
    return a;
}

Plan::Plan(quint64 seed, Avoid avoid) : random_(seed), avoid_(avoid)
{
    // This is the first draw from the engine, so it shifts all later ones.
    untilCheck_ = between(4, 12);
}

quint64 Plan::below(quint64 bound)
{
    // Plain modulo: the bias is far below what a random driver cares about,
    // and the draw stays the same on every standard library.
    return random_() % bound;
}

// Needs low <= high, as high one below low would make the bound zero. For 4 and 12 the bound is 9,
// and the draw of 0 to 8 becomes 4 to 12.
int Plan::between(int low, int high)
{
    return low + int(below(quint64(high - low + 1)));
}

Action Plan::next()
{
    Action a;
    // The countdown includes the check itself: a value of 4 gives three ordinary actions and then
    // a check.
    if (--untilCheck_ <= 0) {
        untilCheck_ = between(4, 12);
        a.kind = Kind::check;
        return a;
    }
    // The limits are cumulative, in thousandths: clicks take 280, double clicks the next 40, and
    // so on. Restarts have the last 15, which go to waits when restarts are avoided.
    const int roll = between(0, 999);
    if (roll < 280) {
        a.kind = Kind::click;
    } else if (roll < 320) {
        a.kind = Kind::doubleClick;
    } else if (roll < 350) {
        a.kind = Kind::rightClick;
    } else if (roll < 610) {
        a.kind = Kind::key;
    } else if (roll < 730) {
        a.kind = Kind::type;
    } else if (roll < 850) {
        a.kind = Kind::paste;
    } else if (roll < 910) {
        a.kind = Kind::resize;
    } else if (roll < 985 || avoid_.restarts) {
        a.kind = Kind::wait;
    } else {
        a.kind = Kind::restart;
    }
    switch (a.kind) {
    case Kind::click:
    case Kind::doubleClick:
    case Kind::rightClick:
        a.x = between(0, 999);
        a.y = between(0, 999);
        break;
    case Kind::key: {
        int total = 0;
        for (const Weighted& k : kKeys)
            total += k.weight;
        // Walks the table, subtracting weights until the pick falls inside one. A pick of 10
        // passes ctrl+k (5 left) and ctrl+v (1 left), then lands on ctrl+shift+l.
        int pick = between(0, total - 1);
        for (const Weighted& k : kKeys) {
            if (pick < k.weight) {
                a.keys = QString::fromLatin1(k.keys);
                break;
            }
            pick -= k.weight;
        }
        break;
    }
    case Kind::type:
        if (below(3) == 0) {
            // A whole prompt ends with a newline, while the loose words below do not.
            a.text = prompts().at(int(below(quint64(prompts().size())))) + QLatin1Char('\n');
        } else {
            const int count = between(1, 8);
            QStringList typed;
            for (int i = 0; i < count; ++i)
                typed << words().at(int(below(quint64(words().size()))));
            a.text = typed.join(QLatin1Char(' '));
        }
        break;
    case Kind::paste: {
        // Repeated entries act as weights: text has 3 chances in 10, scripts 2, the others 1 each.
        static constexpr std::array<Clip, 10> kinds{Clip::cleared, Clip::ownerGone, Clip::noFormats, Clip::image,
                                                    Clip::urls,    Clip::text,      Clip::text,      Clip::text,
                                                    Clip::scripts, Clip::scripts};
        // Redraws until the clip carries text. Half the table qualifies, so the loop soon ends;
        // images and links count as empty here.
        do {
            a.clip = kinds[below(kinds.size())];
        } while (avoid_.emptyPastes && a.clip != Clip::text && a.clip != Clip::scripts);
        const bool long_ = below(8) == 0;
        a.length = long_ ? between(20000, 100000) : between(20, 3000);
        a.content = random_();
        a.middle = below(5) == 0;
        // Drawn even when the paste is not a middle click, so the number of draws does not depend
        // on that choice.
        a.x = between(0, 999);
        a.y = between(0, 999);
        break;
    }
    case Kind::resize:
        a.width = between(480, 1600);
        a.height = between(360, 1000);
        break;
    case Kind::wait:
        a.ms = between(200, 2500);
        break;
    case Kind::restart:
        // Half of the restarts carry no prompt; the rest take one from index 1 upwards.
        if (below(2) == 0)
            a.text = prompts().at(1 + int(below(quint64(prompts().size() - 1))));
        a.ms = between(0, 3000);
        break;
    case Kind::check:
        break;
    }
    return a;
}

// Uses its own engine seeded with content, so it leaves the plan's stream alone and works from a
// log entry by itself. Length counts UTF-16 units, and the result can be one shorter. Clips
// without text give an empty string.
QString clipText(Clip clip, int length, quint64 content)
{
    std::mt19937_64 random(content);
    QString text;
    if (clip == Clip::text) {
        int column = 0;
        while (text.size() < length) {
            text += words().at(int(random() % quint64(words().size())));
            // Every 14th word is followed by a line break, the others by a space.
            text += ++column % 14 == 0 ? QLatin1Char('\n') : QLatin1Char(' ');
        }
    } else if (clip == Clip::scripts) {
        const QString& all = everyScript();
        while (text.size() < length) {
            const qsizetype from = qsizetype(random() % quint64(all.size()));
            // Takes 40 to 439 units, or fewer near the end of the sample. The start is always
            // inside it, so each turn adds something and the loop ends.
            text += all.mid(from, 40 + qsizetype(random() % 400));
            if (random() % 6 == 0)
                text += QLatin1Char('\n');
        }
    } else {
        return {};
    }
    text.truncate(length);
    // A cut may leave half of a surrogate pair at the end.
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.chop(1);
    return text;
}

} // namespace hurried
