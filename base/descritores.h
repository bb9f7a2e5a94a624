// The standard descriptors at start. A closed descriptor 0, 1 or 2 would be
// handed out again by the next open, and an output file (or a page file)
// would take the place of standard error or output: messages would be
// written into it. Both programs hold them with /dev/null, read-only, first
// thing, so a closed standard output still fails every write and is
// reported. The module keeps which ones were closed.
#pragma once

#include <string>

void ReservaDescritoresPadrao();

// Whether descriptor `fd` (0, 1 or 2) was closed when the program started.
bool EstavaFechado(int fd);

// Whether the process has no descriptor left to open a file with (its
// limit, or the system's, reached): a failure to open, read or write seen
// then is that, whatever call met it, and its message says so.
bool SemDescritores();
inline constexpr const char *kSemDescritores = "arquivos abertos demais (limite do sistema)";
// `mensagem`, and why when the call that failed with `erro` found no
// descriptor left.
std::string ComMotivo(std::string mensagem, int erro);
