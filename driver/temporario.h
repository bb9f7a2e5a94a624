// Private temporary files: the page file of every job, and the copy of an
// input that cannot be repositioned. The module keeps no state; the caller
// owns the file it is handed.
#pragma once

#include <string>

// Creates a new file, exclusively and with mode 0600, under a unique name
// "<dir>/folimarXXXXXX" in the temporary directory (TMPDIR when set, else the
// system's). Returns its descriptor, open for reading and writing, and leaves
// the name in `nome`; on failure returns -1 and leaves the template in
// `nome`, for the message.
int CriaArquivoTemporario(std::string &nome);

// CriaArquivoTemporario, and the name unlinked at once, with every signal
// held back in between: the file lives only as long as its descriptor, so
// nothing is left on disk however the process ends, SIGKILL included. `nome`
// keeps the name it was made under, for messages and trace lines.
int CriaArquivoAnonimo(std::string &nome);
