#ifndef FOLIMAR_RENDER_VERSAO_H
#define FOLIMAR_RENDER_VERSAO_H
// Set by the build from the project's version.
#ifndef FOLIMAR_VERSAO
#define FOLIMAR_VERSAO "?"
#endif
#endif
