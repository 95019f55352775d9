// SelectSQL: the program entry.
#include "app/SelectSQL.h"

int main(int argc, char** argv)
{
    return RunSelectSQL(argc, argv);
}
