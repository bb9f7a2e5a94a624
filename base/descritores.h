// The standard descriptors at start. A closed descriptor 0, 1 or 2 would be
// handed out again by the next open, and an output file (or a page file)
// would take the place of standard error or output: messages would be
// written into it. Both programs hold them with /dev/null, read-only, first
// thing, so a closed standard output still fails every write and is
// reported. The module keeps which ones were closed.
#pragma once

void ReservaDescritoresPadrao();

// Whether descriptor `fd` (0, 1 or 2) was closed when the program started.
bool EstavaFechado(int fd);
