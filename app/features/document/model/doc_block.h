#pragma once

#include "core/json/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace quillory {

enum class BlockKind { heading, paragraph, bullets, table, metrics, quote, callout, image };

inline constexpr std::array<BlockKind, 8> kBlockKinds{BlockKind::heading, BlockKind::paragraph, BlockKind::bullets,
                                                       BlockKind::table,   BlockKind::metrics,   BlockKind::quote,
                                                       BlockKind::callout, BlockKind::image};

// The kind's JSON type string, the same word as its name ("heading", ...).
QString blockKindType(BlockKind kind);
// The kind whose type string equals `type`, else none.
std::optional<BlockKind> parseBlockKind(QStringView type);

class DocBlock;
using BlockPtr = std::shared_ptr<const DocBlock>;

// The abstract base of the eight block kinds. Blocks are immutable and
// shared; two blocks are equal only when they are the same object.
class DocBlock {
public:
    virtual ~DocBlock() = default;
    DocBlock(const DocBlock&) = delete;
    DocBlock& operator=(const DocBlock&) = delete;

    const QString& id() const { return id_; }
    virtual BlockKind kind() const = 0;
    QString type() const { return blockKindType(kind()); }
    // The block's text for counting and searching.
    virtual QString plainText() const = 0;
    // The JSON object: "id", "type", then the kind's own keys.
    virtual Json toJson() const = 0;
    // A new block of the same kind and id with every occurrence of `find`
    // replaced in each of the kind's text fields (left to right, no overlaps,
    // case-sensitive). `find` must not be empty.
    virtual BlockPtr replaceText(const QString& find, const QString& replace) const = 0;

    // The block of the kind that "type" names; an unknown or missing type
    // reads as a paragraph. Throws DocumentFormatException.
    static BlockPtr fromJson(const Json& json);

protected:
    explicit DocBlock(QString id) : id_(std::move(id)) {}
    Json jsonHead() const;

private:
    QString id_;
};

class HeadingBlock final : public DocBlock {
public:
    HeadingBlock(QString id, QString text, int level);
    const QString& text() const { return text_; }
    // 1 to 3.
    int level() const { return level_; }

    BlockKind kind() const override { return BlockKind::heading; }
    QString plainText() const override { return text_; }
    Json toJson() const override;
    BlockPtr replaceText(const QString& find, const QString& replace) const override;
    std::shared_ptr<const HeadingBlock> copyWith(std::optional<QString> text = std::nullopt) const;

private:
    QString text_;
    int level_;
};

class ParagraphBlock final : public DocBlock {
public:
    ParagraphBlock(QString id, QString text);
    const QString& text() const { return text_; }

    BlockKind kind() const override { return BlockKind::paragraph; }
    QString plainText() const override { return text_; }
    Json toJson() const override;
    BlockPtr replaceText(const QString& find, const QString& replace) const override;
    std::shared_ptr<const ParagraphBlock> copyWith(std::optional<QString> text = std::nullopt) const;

private:
    QString text_;
};

class BulletListBlock final : public DocBlock {
public:
    BulletListBlock(QString id, QStringList items);
    const QStringList& items() const { return items_; }

    BlockKind kind() const override { return BlockKind::bullets; }
    QString plainText() const override;
    Json toJson() const override;
    BlockPtr replaceText(const QString& find, const QString& replace) const override;
    std::shared_ptr<const BulletListBlock> copyWith(std::optional<QStringList> items = std::nullopt) const;

private:
    QStringList items_;
};

// Rows need not have as many cells as there are columns.
class TableBlock final : public DocBlock {
public:
    TableBlock(QString id, QStringList columns, QList<QStringList> rows, QString caption);
    const QStringList& columns() const { return columns_; }
    const QList<QStringList>& rows() const { return rows_; }
    const QString& caption() const { return caption_; }

    BlockKind kind() const override { return BlockKind::table; }
    QString plainText() const override;
    Json toJson() const override;
    BlockPtr replaceText(const QString& find, const QString& replace) const override;
    std::shared_ptr<const TableBlock> copyWith(std::optional<QStringList> columns = std::nullopt,
                                               std::optional<QList<QStringList>> rows = std::nullopt,
                                               std::optional<QString> caption = std::nullopt) const;

private:
    QStringList columns_;
    QList<QStringList> rows_;
    QString caption_;
};

class Metric {
public:
    Metric(QString label, QString value, QString delta);
    const QString& label() const { return label_; }
    const QString& value() const { return value_; }
    const QString& delta() const { return delta_; }

    static Metric fromJson(const Json& json);
    Json toJson() const;

private:
    QString label_;
    QString value_;
    QString delta_;
};

// Changed by building a new MetricsBlock with the same id.
class MetricsBlock final : public DocBlock {
public:
    MetricsBlock(QString id, QList<Metric> items);
    const QList<Metric>& items() const { return items_; }

    BlockKind kind() const override { return BlockKind::metrics; }
    QString plainText() const override;
    Json toJson() const override;
    BlockPtr replaceText(const QString& find, const QString& replace) const override;

private:
    QList<Metric> items_;
};

class QuoteBlock final : public DocBlock {
public:
    QuoteBlock(QString id, QString text, QString author);
    const QString& text() const { return text_; }
    const QString& author() const { return author_; }

    BlockKind kind() const override { return BlockKind::quote; }
    QString plainText() const override;
    Json toJson() const override;
    BlockPtr replaceText(const QString& find, const QString& replace) const override;
    std::shared_ptr<const QuoteBlock> copyWith(std::optional<QString> text = std::nullopt,
                                               std::optional<QString> author = std::nullopt) const;

private:
    QString text_;
    QString author_;
};

class CalloutBlock final : public DocBlock {
public:
    CalloutBlock(QString id, QString title, QString text);
    const QString& title() const { return title_; }
    const QString& text() const { return text_; }

    BlockKind kind() const override { return BlockKind::callout; }
    QString plainText() const override;
    Json toJson() const override;
    BlockPtr replaceText(const QString& find, const QString& replace) const override;
    std::shared_ptr<const CalloutBlock> copyWith(std::optional<QString> title = std::nullopt,
                                                 std::optional<QString> text = std::nullopt) const;

private:
    QString title_;
    QString text_;
};

// The height an image gets on the PDF page when none is given, in points.
inline constexpr double kDefaultImageHeight = 180.0;

class ImageBlock final : public DocBlock {
public:
    ImageBlock(QString id, std::optional<QByteArray> data, QString caption, double height = kDefaultImageHeight);
    // The image file's bytes, or none.
    const std::optional<QByteArray>& data() const { return data_; }
    const QString& caption() const { return caption_; }
    // Height on the PDF page in points.
    double height() const { return height_; }

    BlockKind kind() const override { return BlockKind::image; }
    QString plainText() const override { return caption_; }
    Json toJson() const override;
    BlockPtr replaceText(const QString& find, const QString& replace) const override;
    // Image data and height are kept.
    std::shared_ptr<const ImageBlock> copyWith(std::optional<QString> caption = std::nullopt) const;

private:
    std::optional<QByteArray> data_;
    QString caption_;
    double height_;
};

// Every occurrence of `find`, left to right without overlaps, exactly. An
// empty `find` counts 0.
qsizetype countOccurrencesIn(QStringView text, QStringView find);

} // namespace quillory
