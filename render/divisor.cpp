/*
 * Sorts the stream's bytes into XML for the destination and printer runs for the interpreter,
 * whose drawings are queued under the current side number. Whatever is undecided at a block's end
 * stays in the `Divisor`, so one object must see the blocks in order, with TerminaDivisor after
 * the last. Side numbers only grow, which keeps the queue sorted for TomaDesenhos.
 */
#include "render/divisor.h"

namespace {

constexpr char kEsc = 0x1b;
constexpr std::string_view kDeclaracao = "<?xml";
constexpr std::string_view kSaltaPagina = "<salta_pagina";

// Takes an unsigned byte: where char is signed, bytes from 0x80 up would be negative and UTF-8
// letters dropped as controls.
bool EhControle(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f;
}

// Drawings of printer sequences kept for one side at most: beyond them a
// side is no page of a report, and memory must not grow with it.
constexpr long kDesenhosPorLado = 20000;

void Enfileira(Divisor &d) {
    if (d.lado_dos_desenhos != d.lados) {
        d.lado_dos_desenhos = d.lados;
        d.desenhos_do_lado = 0;
    }
    for (Elemento &e : d.feitos) {
        // The 20000th drawing of a side is still queued, the 20001st only counted; all runs of one
        // side share the count.
        if (++d.desenhos_do_lado > kDesenhosPorLado) {
            ++d.excedentes;
            continue;
        }
        d.fila.emplace_back(d.lados, std::move(e));
    }
    d.feitos.clear();
}

// One byte of an XML line. A match of "<?xml" in progress keeps its bytes in
// `xml` until it is decided, so that they reach the right document.
void ByteXml(Divisor &d, char c, DestinoXml &destino) {
    if (EhControle(static_cast<unsigned char>(c))) {
        ++d.controles;
        return;
    }
    // Neither tag holds a second '<', so one met mid-match simply restarts both matches.
    if (c == '<') {
        d.casado_decl = d.casado_lado = 1;
        d.menor = d.xml.size();
        d.xml += c;
        return;
    }
    d.xml += c;
    if (d.casado_decl > 0) {
        if (kDeclaracao[d.casado_decl] == c) {
            if (++d.casado_decl == kDeclaracao.size()) {
                d.casado_decl = 0;
                // With "</a>\n<?xml" in `xml` and `menor` 5, the first five bytes go to the old
                // document before InicioDocumento, and "<?xml" stays for the new one.
                const std::string resto = d.xml.substr(d.menor);
                d.xml.resize(d.menor);
                if (!d.xml.empty()) destino.Xml(d.xml);
                d.xml = resto;
                d.menor = 0;
                destino.InicioDocumento();
            }
        } else {
            d.casado_decl = 0;
        }
    }
    if (d.casado_lado > 0) {
        if (kSaltaPagina[d.casado_lado] == c) {
            if (++d.casado_lado == kSaltaPagina.size()) {
                d.casado_lado = 0;
                ++d.lados;
            }
        } else {
            d.casado_lado = 0;
        }
    }
    if (c == '\n') d.inicio_linha = true;
}

// The view handed over points into `xml`, which changes right after the call, so the destination
// must copy what it keeps.
void Entrega(Divisor &d, DestinoXml &destino) {
    if (d.casado_decl > 0) {
        // Keep the undecided bytes for the next block.
        if (d.menor > 0) {
            destino.Xml(std::string_view(d.xml).substr(0, d.menor));
            d.xml.erase(0, d.menor);
            d.menor = 0;
        }
        return;
    }
    if (!d.xml.empty()) destino.Xml(d.xml);
    d.xml.clear();
}

}  // namespace

void Divide(Divisor &d, std::string_view bloco, DestinoXml &destino) {
    size_t i = 0;
    while (i < bloco.size()) {
        if (d.em_pcl) {
            const size_t n = InterpretaPcl(d.pcl, bloco.substr(i), d.feitos);
            i += n;
            if (i < bloco.size()) {
                TerminaPcl(d.pcl, d.feitos);
                d.em_pcl = false;
                d.inicio_linha = false;
            }
            Enfileira(d);
            continue;
        }
        const char c = bloco[i];
        if (d.inicio_linha && c == kEsc) {
            d.em_pcl = true;
            continue;
        }
        // Cleared before ByteXml, which sets it again on a newline.
        d.inicio_linha = false;
        ByteXml(d, c, destino);
        ++i;
    }
    Entrega(d, destino);
}

void TerminaDivisor(Divisor &d, DestinoXml &destino) {
    if (d.em_pcl) {
        TerminaPcl(d.pcl, d.feitos);
        Enfileira(d);
        d.em_pcl = false;
    }
    // Nothing can complete a held "<?x" now; ending the match lets Entrega pass it on as XML.
    d.casado_decl = 0;
    Entrega(d, destino);
}

long TomaDesenhos(Divisor &d, long lado, std::vector<Elemento> &saida) {
    long descartados = 0;
    // Earlier sides are dropped for good, so sides must be asked for in rising order.
    while (!d.fila.empty() && d.fila.front().first <= lado) {
        if (d.fila.front().first == lado)
            saida.push_back(std::move(d.fila.front().second));
        else
            ++descartados;
        d.fila.pop_front();
    }
    return descartados;
}
