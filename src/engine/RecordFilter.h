#pragma once

#include <QString>
#include <memory>

namespace kyo::engine {

class DbfFile;

// A table filter: a local-SQL condition without the word WHERE, such as
// "AccSer='0' and AccTyp='I' and not AccHsb", tested against one record at a
// time with the same semantics as the condition in a statement.
class RecordFilter {
public:
    // EngineError (carrying the condition) when it does not compile against
    // the file's fields.
    static std::unique_ptr<RecordFilter> compile(const QString& condition, const DbfFile& file);
    virtual ~RecordFilter() = default;
    // record: the raw bytes of one record of file.
    virtual bool matches(const DbfFile& file, const char* record) = 0;
};

} // namespace kyo::engine
