// Writes the program folder's table templates, the header template and the
// field dictionary; the build runs it into the program folder.
#include "store/TemplateWriter.h"

#include "engine/EngineError.h"

#include <QString>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kyo-templates PROGRAM-FOLDER\n");
        return 2;
    }
    try {
        kyo::store::writeProgramTemplates(QString::fromLocal8Bit(argv[1]));
    } catch (const kyo::engine::EngineError& e) {
        std::fprintf(stderr, "kyo-templates: %s\n", e.what());
        return 1;
    }
    return 0;
}
