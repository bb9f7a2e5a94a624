#include "driver/folimar.h"

int main(int argc, char **argv) {
    return ExecutaFolimar(argc, argv);
}
