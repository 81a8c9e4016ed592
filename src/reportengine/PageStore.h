#pragma once

#include "reportengine/PreparedReport.h"

#include <QByteArray>
#include <QHash>
#include <vector>

namespace kyo::reportengine {

// The pages of a prepared report, kept in a temporary file rather than in
// memory, so a report of a million lines needs no more memory than one of a
// hundred: preparing appends each page as it is finished, drawing or
// exporting reads back the page it needs. The file has no name in the
// folder (it goes with the process however that ends).
//
// A page is written compactly: what its items share with the control that
// printed them (kind, alignment, font, pen, x, size, export column) goes
// once into a table of shapes kept in memory, which grows with the distinct
// controls of the layout, not with the pages; each item then holds its
// shape's number, its y, its text and its value. Where the table's offsets
// are kept is the file's business too: page n's offset and length stand at
// n × 16 in a second such file.
class PageStore {
public:
    PageStore();
    ~PageStore();
    PageStore(const PageStore&) = delete;
    PageStore& operator=(const PageStore&) = delete;

    // An EngineError when the temporary folder is full or cannot be written.
    void append(const PreparedPage& page);
    PreparedPage read(int index) const;
    int count() const { return count_; }

    // Shapes at most; a layout whose hooks move its controls on every print
    // writes the rest in full with each item.
    static constexpr int kMaxShapes = 1 << 14;

private:
    struct Shape {
        PrintedItem::Kind kind;
        HAlign alignment;
        bool wordWrap;
        bool elide;
        signed char decimals;
        unsigned short font;
        float penWidth;
        double x;
        double width;
        double height;
        int column;
        bool operator==(const Shape&) const = default;
    };
    friend size_t qHash(const Shape& s, size_t seed);

    static Shape shapeOf(const PrintedItem& item);
    static void putShape(QByteArray& out, const Shape& s);
    static Shape takeShape(const char*& p, const char* end);

    int dataFd_ = -1;
    int indexFd_ = -1;
    long long size_ = 0;
    int count_ = 0;
    std::vector<Shape> shapes_;
    QHash<Shape, int> shapeIds_;
    QByteArray buffer_;
};

} // namespace kyo::reportengine
