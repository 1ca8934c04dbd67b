/*
 * Builds JSON text by appending to one string, with a stack of flags for the containers still
 * open. Keys and values pass through beforeValue, which decides from the innermost flag whether a
 * comma is due. A key takes the comma for its whole member and sets afterKey_, so that the value
 * behind the colon gets none. The caller keeps begins and ends paired and writes a key before each
 * value in an object.
 */
#include "core/json/json_text_writer.h"

#include "core/json/json.h"

#include <QStringList>

namespace quillory {

namespace {

// Bytes that need an escape inside a JSON string: '"', '\\' and the
// controls below 0x20, written as the library writes them.
void appendEscaped(std::string& out, char c)
{
    switch (c) {
    case '"':
        out += "\\\"";
        return;
    case '\\':
        out += "\\\\";
        return;
    case '\b':
        out += "\\b";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    // The other control characters become a four-digit escape whose last two digits are the high
    // and low half of the byte: 0x1F ends in 1f.
    default: {
        static const char digits[] = "0123456789abcdef";
        const auto u = static_cast<unsigned char>(c);
        out += "\\u00";
        out += digits[u >> 4];
        out += digits[u & 15];
    }
    }
}

bool needsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

} // namespace

JsonTextWriter::JsonTextWriter(std::size_t expectedBytes)
{
    // Only a hint for the capacity; longer text still grows the string.
    out_.reserve(expectedBytes);
}

// Writes the separating comma when one is due. For {"a":1,"b":2} the key a finds the flag false
// and sets it, the 1 only clears afterKey_, and the key b finds the flag true and writes the
// comma.
void JsonTextWriter::beforeValue()
{
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // At the top level no container is open, so there is nothing to separate.
    if (!filled_.empty()) {
        if (filled_.back())
            out_ += ',';
        filled_.back() = true;
    }
}

void JsonTextWriter::beginObject()
{
    beforeValue();
    out_ += '{';
    // Pushed after beforeValue, which had to mark the outer container first; false says that this
    // one is still empty.
    filled_.push_back(false);
}

void JsonTextWriter::endObject()
{
    out_ += '}';
    filled_.pop_back();
}

void JsonTextWriter::beginArray()
{
    beforeValue();
    out_ += '[';
    filled_.push_back(false);
}

void JsonTextWriter::endArray()
{
    out_ += ']';
    filled_.pop_back();
}

void JsonTextWriter::key(std::string_view name)
{
    beforeValue();
    out_ += '"';
    out_ += name;
    out_ += "\":";
    afterKey_ = true;
}

void JsonTextWriter::string(QStringView text)
{
    beforeValue();
    out_ += '"';
    // UTF-16 to UTF-8 as QString::toUtf8 converts it (a lone surrogate
    // becomes '?'), escaped on the way.
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p < end) {
        const char16_t u = *p++;
        if (u < 0x80) {
            const auto c = static_cast<unsigned char>(u);
            if (needsEscape(c))
                appendEscaped(out_, char(c));
            else
                out_ += char(c);
        } else if (u < 0x800) {
            // Two bytes carry 5 and 6 bits: U+00E9 becomes C3 A9.
            out_ += char(0xC0 | (u >> 6));
            out_ += char(0x80 | (u & 0x3F));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // A high surrogate counts only with a low one right behind it, and p is compared with
            // end before it is read. U+1F600 arrives as D83D DE00: 0x10000 + (0x3D << 10) + 0x200
            // gives 0x1F600, written as F0 9F 98 80.
            if (u <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
                const char32_t code = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(*p++) - 0xDC00);
                out_ += char(0xF0 | (code >> 18));
                out_ += char(0x80 | ((code >> 12) & 0x3F));
                out_ += char(0x80 | ((code >> 6) & 0x3F));
                out_ += char(0x80 | (code & 0x3F));
            } else {
                out_ += '?';
            }
        } else {
            // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
            out_ += char(0xE0 | (u >> 12));
            out_ += char(0x80 | ((u >> 6) & 0x3F));
            out_ += char(0x80 | (u & 0x3F));
        }
    }
    out_ += '"';
}

void JsonTextWriter::string(std::string_view utf8)
{
    // Only texts known to be UTF-8 (names, Base64, dates) come this way;
    // anything else goes through the library, which writes the same bytes
    // for valid UTF-8 and replaces what is not.
    beforeValue();
    // Plain means ASCII without escapes, which can be copied as it stands. A single other byte
    // sends the whole text through json::dump, which writes the quotes itself.
    bool plain = true;
    for (const char c : utf8)
        if (needsEscape(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80)
            plain = false;
    if (plain) {
        out_ += '"';
        out_ += utf8;
        out_ += '"';
    } else {
        out_ += json::dump(Json(std::string(utf8)));
    }
}

void JsonTextWriter::integer(std::int64_t value)
{
    beforeValue();
    out_ += std::to_string(value);
}

void JsonTextWriter::real(double value)
{
    beforeValue();
    out_ += json::dump(json::real(value));
}

void JsonTextWriter::strings(const QStringList& list)
{
    beginArray();
    for (const QString& s : list)
        string(s);
    endArray();
}

} // namespace quillory
