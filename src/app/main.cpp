#include "app/GuiShell.h"

int main(int argc, char** argv)
{
    return kyo::app::runKyo(argc, argv);
}
