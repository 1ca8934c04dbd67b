#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The compact text of a JSON object, as json::dump writes it.
struct JsonObjectText {
    std::string text;
};

// Writes compact JSON text straight from values, byte for byte as
// json::dump writes the same tree: keys in the order written, strings as
// UTF-8 with the same escapes, numbers in the same forms. For large forms
// written often (documents), where building the tree first costs more than
// writing the text.
//
//   JsonTextWriter w;
//   w.beginObject();
//   w.key("id");
//   w.string(id);
//   w.endObject();
//   std::string text = std::move(w).text();
class JsonTextWriter {
public:
    explicit JsonTextWriter(std::size_t expectedBytes = 0);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // A key of plain ASCII without characters to escape (the form's own).
    void key(std::string_view name);
    void string(QStringView text);
    void string(std::string_view utf8);
    void integer(std::int64_t value);
    void real(double value);
    void strings(const QStringList& list);

    std::string text() && { return std::move(out_); }

private:
    void beforeValue();

    std::string out_;
    std::vector<bool> filled_; // per open container: a value written already
    bool afterKey_ = false;
};

} // namespace quillory
