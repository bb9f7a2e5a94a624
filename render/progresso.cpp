/*
 * Turns the counts of a run, bytes read and sides drawn, into the text of its progress. Nothing is
 * written here: each call returns a string, empty when there is nothing to show, and the time
 * comes in as an argument. IniciaProgresso must come first, since the later calls measure from its
 * start time and compare with what the Progresso remembers as last shown.
 */
#include "render/progresso.h"

#include <cstdio>

namespace {

// "1:05" or "2:03:09".
std::string Duracao(double segundos) {
    // Rounded before it is split, so 59.6 seconds give 1:00 and not 0:60.
    const long s = segundos < 0 ? 0 : static_cast<long>(segundos + 0.5);
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

std::string Linha(long long lidos, long long total, long paginas, double decorrido, int cento) {
    const double mib = 1024.0 * 1024.0;
    const double ritmo = decorrido > 0 ? paginas / decorrido : 0;
    // What is left goes at the pace of what was read.
    const double falta = lidos > 0 ? decorrido * static_cast<double>(total - lidos) / lidos : 0;
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "%d %% (%.1f de %.1f MiB), %ld paginas, %.0f paginas/s, faltam %s", cento,
                  lidos / mib, total / mib, paginas, ritmo, Duracao(falta).c_str());
    return buf;
}

}  // namespace

void IniciaProgresso(Progresso &p, bool terminal, long long total, Relogio::time_point agora) {
    p = Progresso{};
    p.terminal = terminal;
    // A negative size counts as unknown too.
    p.total = total > 0 ? total : 0;
    p.inicio = p.ultimo = agora;
}

std::string AvancaProgresso(Progresso &p, long long lidos, long paginas,
                            Relogio::time_point agora) {
    const double decorrido = std::chrono::duration<double>(agora - p.inicio).count();
    if (p.total == 0) {
        // `ultimo` starts equal to `inicio`, so the first line waits for the two seconds alone and
        // later ones for half a second each.
        if (!p.terminal || decorrido < 2 || agora - p.ultimo < std::chrono::milliseconds(500))
            return "";
        p.ultimo = agora;
        p.escrito = true;
        char buf[96];
        std::snprintf(buf, sizeof buf, "\r%ld paginas, %.0f paginas/s\x1b[K", paginas,
                      paginas / decorrido);
        return buf;
    }
    // Without this limit the percent could pass 100 and the time left turn negative.
    if (lidos > p.total) lidos = p.total;
    // Cut, not rounded: 399 of 1000 bytes is 39, and 100 appears when all is read.
    const int cento = static_cast<int>(100.0 * static_cast<double>(lidos) / p.total);
    if (p.terminal) {
        // At most a hundred lines drawn over one another.
        if (cento == p.mostrado) return "";
        p.mostrado = cento;
        p.escrito = true;
        std::string linha = "\r";
        linha += Linha(lidos, p.total, paginas, decorrido, cento);
        // The escape wipes what a longer earlier line left to the right.
        linha += "\x1b[K";
        return linha;
    }
    // A tenth passed; the whole input read is said by the summary.
    const int decimo = cento / 10;
    // A leap from 9 % to 35 % gives one line and keeps 3, so 39 % stays silent.
    if (decimo == 0 || decimo >= 10 || decimo <= p.mostrado) return "";
    p.mostrado = decimo;
    return "Progresso: " + Linha(lidos, p.total, paginas, decorrido, cento) + "\n";
}

std::string FimProgresso(Progresso &p) {
    if (!p.terminal || !p.escrito) return "";
    p.escrito = false;
    return "\r\x1b[K";
}
