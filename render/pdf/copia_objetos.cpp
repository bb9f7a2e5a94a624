#include "render/pdf/copia_objetos.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

Renumeracao::Renumeracao(int64_t tamanho, int64_t base, std::vector<int64_t> fora,
                         const std::vector<Livres> &livres,
                         std::vector<std::pair<int64_t, int64_t>> iguais)
    : tamanho_(tamanho), base_(base), iguais_(std::move(iguais)) {
    std::vector<Livres> runs;
    runs.reserve(fora.size() + livres.size() + iguais_.size());
    for (const int64_t n : fora)
        runs.push_back({n, n + 1});
    for (const auto &[n, numero] : iguais_)
        runs.push_back({n, n + 1});
    runs.insert(runs.end(), livres.begin(), livres.end());
    std::sort(runs.begin(), runs.end(),
              [](const Livres &a, const Livres &b) { return a.inicio < b.inicio; });
    for (const Livres &l : runs) {
        if (!fora_.empty() && l.inicio <= fora_.back().fim) {
            fora_.back().fim = std::max(fora_.back().fim, l.fim);
        } else {
            fora_.push_back(l);
        }
    }
    antes_.reserve(fora_.size());
    for (const Livres &l : fora_) {
        antes_.push_back(fora_total_);
        fora_total_ += l.fim - l.inicio;
    }
}

int64_t Renumeracao::Novo(int64_t antigo) const {
    if (antigo <= 0 || antigo >= tamanho_) return 0;
    if (!iguais_.empty()) {
        const auto igual = std::lower_bound(iguais_.begin(), iguais_.end(),
                                            std::pair<int64_t, int64_t>{antigo, 0});
        if (igual != iguais_.end() && igual->first == antigo) return igual->second;
    }
    // The last run starting at or before it.
    const auto it = std::upper_bound(fora_.begin(), fora_.end(), antigo,
                                     [](int64_t n, const Livres &l) { return n < l.inicio; });
    if (it == fora_.begin()) return base_ + antigo - 1;
    const size_t i = static_cast<size_t>(it - fora_.begin()) - 1;
    if (antigo < fora_[i].fim) return 0;
    return base_ + antigo - 1 - (antes_[i] + fora_[i].fim - fora_[i].inicio);
}

void EscreveValor(const Valor &v, const Renumeracao &r, std::string &s) {
    switch (v.tipo) {
        case Valor::Tipo::Atomo:
        case Valor::Tipo::Nome:
            s += v.texto;
            return;
        case Valor::Tipo::Ref: {
            const int64_t n = r.Novo(v.ref);
            s += n > 0 ? RefPdf(n) : "null";
            return;
        }
        case Valor::Tipo::Lista:
            s += '[';
            for (size_t i = 0; i < v.itens.size(); ++i) {
                if (i > 0) s += ' ';
                EscreveValor(v.itens[i], r, s);
            }
            s += ']';
            return;
        case Valor::Tipo::Dicionario: {
            const size_t n = v.itens.size() / 2;
            // The keys resolved; a name without escapes is its own text
            // after the slash, so only escaped ones are decoded (into
            // `lidas`, reserved so that the views stay valid).
            std::vector<std::string> lidas;
            std::vector<std::string_view> chaves;
            chaves.reserve(n);
            for (size_t i = 0; i < n; ++i) {
                const std::string_view t = v.itens[2 * i].texto;
                if (t.find('#') == std::string_view::npos) {
                    chaves.push_back(t.empty() ? t : t.substr(1));
                } else {
                    if (lidas.empty()) lidas.reserve(n);
                    lidas.push_back(NomeLido(t));
                    chaves.push_back(lidas.back());
                }
            }
            s += "<<";
            auto escreve = [&](size_t i, size_t ultima) {
                s += ' ';
                s += v.itens[2 * i].texto;
                s += ' ';
                EscreveValor(v.itens[2 * ultima + 1], r, s);
            };
            // Per key, its last occurrence: by scanning for the few keys a
            // dictionary mostly has, by a table beyond them.
            constexpr size_t kPoucas = 16;
            if (n <= kPoucas) {
                for (size_t i = 0; i < n; ++i) {
                    bool vista = false;
                    for (size_t j = 0; j < i && !vista; ++j)
                        vista = chaves[j] == chaves[i];
                    if (vista) continue;
                    size_t ultima = i;
                    for (size_t j = i + 1; j < n; ++j)
                        if (chaves[j] == chaves[i]) ultima = j;
                    escreve(i, ultima);
                }
            } else {
                // The occurrences sorted by key, in order within a key: the
                // first of each run is written, with the run's last value.
                std::vector<uint32_t> ordem(n);
                for (size_t i = 0; i < n; ++i)
                    ordem[i] = static_cast<uint32_t>(i);
                std::stable_sort(ordem.begin(), ordem.end(), [&chaves](uint32_t x, uint32_t y) {
                    return chaves[x] < chaves[y];
                });
                constexpr uint32_t kRepetida = UINT32_MAX;
                std::vector<uint32_t> ultima(n, kRepetida);
                for (size_t k = 0; k < n;) {
                    size_t fim = k + 1;
                    while (fim < n && chaves[ordem[fim]] == chaves[ordem[k]])
                        ++fim;
                    ultima[ordem[k]] = ordem[fim - 1];
                    k = fim;
                }
                for (size_t i = 0; i < n; ++i)
                    if (ultima[i] != kRepetida) escreve(i, ultima[i]);
            }
            s += " >>";
            return;
        }
    }
}

void PoePai(Valor &pagina, int64_t pai) {
    // An atom as written: the number is already the joined file's.
    Valor ref;
    ref.tipo = Valor::Tipo::Atomo;
    ref.texto = RefPdf(pai);
    for (size_t i = 0; i + 1 < pagina.itens.size(); i += 2)
        if (NomeLido(pagina.itens[i].texto) == "Parent") {
            pagina.itens[i + 1] = ref;
            return;
        }
    Valor chave;
    chave.tipo = Valor::Tipo::Nome;
    chave.texto = "/Parent";
    pagina.itens.push_back(std::move(chave));
    pagina.itens.push_back(std::move(ref));
}

namespace {

// The keys of a part's streams (see Compartilhados): the digest of a
// stream's dictionary and bytes, each reference in it replaced by the key of
// the object it names, recursively; an object that reaches a page, a node
// of the page tree, the catalog, the Info or a free number, or refers back
// to itself, has none.
class Chaves {
  public:
    Chaves(ParteLida &parte, const Renumeracao &copiados, const std::vector<uint32_t> &paginas)
        : parte_(parte), copiados_(copiados), paginas_(paginas.begin(), paginas.end()) {
        std::sort(paginas_.begin(), paginas_.end());
    }

    // The streams of the part that one written before is alike (`iguais`:
    // number, the written one's), and the keys of the others (`novos`,
    // unless `ultima`). False when the part is damaged.
    bool Procura(Compartilhados &c, std::vector<std::pair<int64_t, int64_t>> &iguais,
                 std::vector<std::pair<int64_t, std::string>> &novos, bool ultima) {
        for (int64_t n = 1; n < parte_.Tabela().tamanho; ++n) {
            if (copiados_.Novo(n) == 0) continue;
            Objeto o;
            if (!parte_.LeObjeto(n, o)) return false;
            if (!o.fluxo) continue;
            std::string chave;
            if (!Chave(n, 0, chave, &o)) return false;
            if (chave.empty()) continue;
            const auto achado = c.numeros.find(chave);
            if (achado != c.numeros.end()) {
                iguais.emplace_back(n, achado->second);
                ++c.objetos;
                c.poupados += o.tamanho_fluxo;
            } else if (!ultima) {
                novos.emplace_back(n, std::move(chave));
            }
        }
        return true;
    }

  private:
    // Nesting of references followed for a key: an image, its mask and the
    // mask's length object are three.
    static constexpr int kProfundidade = 8;

    // The key of object `n` (`lido`, when it was read) in `chave`, empty for
    // none; false when the part is damaged.
    bool Chave(int64_t n, int profundidade, std::string &chave, const Objeto *lido = nullptr) {
        chave.clear();
        if (const auto feita = feitas_.find(n); feita != feitas_.end()) {
            chave = feita->second;
            return true;
        }
        if (profundidade > kProfundidade || copiados_.Novo(n) == 0 ||
            std::binary_search(paginas_.begin(), paginas_.end(), static_cast<uint32_t>(n)) ||
            std::find(caminho_.begin(), caminho_.end(), n) != caminho_.end())
            return true;
        Objeto lendo;
        if (lido == nullptr && !parte_.LeObjeto(n, lendo)) return false;
        const Objeto &o = lido != nullptr ? *lido : lendo;
        caminho_.push_back(n);
        std::string texto;
        bool ok = true;
        const bool tem = Canonico(o.valor, profundidade, texto, ok);
        caminho_.pop_back();
        if (!ok) return false;
        if (tem) {
            Selador digest;
            digest.Anexa(texto);
            if (o.fluxo) {
                digest.Anexa("stream");
                bool escrita_falhou = false;
                const EscritaCopia anexa = [&digest](std::string_view b) {
                    digest.Anexa(b);
                    return true;
                };
                if (!parte_.CopiaFluxo(o, anexa, escrita_falhou)) return false;
            }
            chave = digest.Linha();
        }
        feitas_.emplace(n, chave);
        return true;
    }

    // `v` as text with each reference's key in its place; false (with `ok`
    // false for damage) when a reference has no key.
    bool Canonico(const Valor &v, int profundidade, std::string &s, bool &ok) {
        switch (v.tipo) {
            case Valor::Tipo::Atomo:
            case Valor::Tipo::Nome:
                s += v.texto;
                s += ' ';
                return true;
            case Valor::Tipo::Ref: {
                std::string chave;
                if (!Chave(v.ref, profundidade + 1, chave)) ok = false;
                if (chave.empty()) return false;
                s += '{' + chave + '}';
                return true;
            }
            case Valor::Tipo::Lista:
            case Valor::Tipo::Dicionario:
                s += v.tipo == Valor::Tipo::Lista ? "[" : "<<";
                for (const Valor &item : v.itens)
                    if (!Canonico(item, profundidade, s, ok)) return false;
                s += v.tipo == Valor::Tipo::Lista ? "]" : ">>";
                return true;
        }
        return false;
    }

    ParteLida &parte_;
    const Renumeracao &copiados_;
    std::vector<uint32_t> paginas_;
    std::unordered_map<int64_t, std::string> feitas_;
    std::vector<int64_t> caminho_;
};

bool FalhaEscrita(std::string &erro) {
    erro = "Erro na gravacao do PDF";
    return false;
}

}  // namespace

bool CopiaObjetos(ParteLida &parte, const std::vector<uint32_t> &paginas, const Arvore &arvore,
                  Saida &saida, std::vector<uint32_t> &paginas_novas, std::string &erro,
                  Compartilhados *compartilhados, bool ultima) {
    const Xref &x = parte.Tabela();
    // Not copied: the catalog, the page tree's nodes, the Info; the others
    // take the next numbers in their order.
    std::vector<int64_t> fora = parte.NosDaArvore();
    fora.push_back(x.raiz);
    if (x.info != 0) fora.push_back(x.info);
    const int64_t base = static_cast<int64_t>(saida.posicoes.size());
    std::vector<std::pair<int64_t, int64_t>> iguais;
    std::vector<std::pair<int64_t, std::string>> novos;  // keys this part brings
    if (compartilhados != nullptr && !(ultima && compartilhados->numeros.empty())) {
        const Renumeracao copiados(x.tamanho, base, fora, x.livres);
        Chaves chaves(parte, copiados, paginas);
        if (!chaves.Procura(*compartilhados, iguais, novos, ultima)) {
            erro = parte.Erro();
            return false;
        }
    }
    const Renumeracao r(x.tamanho, base, std::move(fora), x.livres, std::move(iguais));
    if (compartilhados != nullptr)
        for (auto &[antigo, chave] : novos)
            compartilhados->numeros.emplace(std::move(chave), r.Novo(antigo));
    // Pages by number, to give each its parent (numbers are below 2^30
    // and pages below 2^32).
    std::vector<std::pair<uint32_t, uint32_t>> ordem;  // old number, page of the joined PDF
    ordem.reserve(paginas.size());
    for (size_t i = 0; i < paginas.size(); ++i)
        ordem.emplace_back(paginas[i], static_cast<uint32_t>(paginas_novas.size() + i));
    std::sort(ordem.begin(), ordem.end());
    for (const uint32_t pagina : paginas)
        paginas_novas.push_back(static_cast<uint32_t>(r.Novo(pagina)));

    const EscritaCopia poe = [&saida](std::string_view b) {
        saida.Poe(b);
        return !saida.Falhou();
    };
    std::string s;
    auto copia = [&](int64_t antigo) {
        const int64_t numero = r.Novo(antigo);
        Objeto o;
        if (!parte.LeObjeto(antigo, o)) {
            erro = parte.Erro();
            return false;
        }
        const auto pg =
            std::lower_bound(ordem.begin(), ordem.end(),
                             std::pair<uint32_t, uint32_t>{static_cast<uint32_t>(antigo), 0});
        if (pg != ordem.end() && pg->first == antigo) PoePai(o.valor, arvore.FolhaDa(pg->second));
        saida.posicoes.push_back(saida.Posicao());
        s = std::to_string(numero) + " 0 obj\n";
        EscreveValor(o.valor, r, s);
        if (!o.fluxo) {
            s += "\nendobj\n";
            saida.Poe(s);
            return true;
        }
        s += "\nstream\n";
        saida.Poe(s);
        bool escrita_falhou = false;
        if (!parte.CopiaFluxo(o, poe, escrita_falhou)) {
            if (escrita_falhou) return FalhaEscrita(erro);
            erro = parte.Erro();
            return false;
        }
        saida.Poe("\nendstream\nendobj\n");
        return !saida.Falhou() || FalhaEscrita(erro);
    };
    // The copied numbers: between the runs left out.
    int64_t antigo = 1;
    for (size_t i = 0; i <= r.Fora().size(); ++i) {
        const int64_t ate = i < r.Fora().size() ? r.Fora()[i].inicio : x.tamanho;
        for (; antigo < ate; ++antigo)
            if (!copia(antigo)) return false;
        if (i < r.Fora().size()) antigo = std::max(antigo, r.Fora()[i].fim);
    }
    if (static_cast<int64_t>(saida.posicoes.size()) != base + r.Copiados()) {
        erro = "Erro: a parte [" + parte.Nome() + "] esta danificada (numeracao)";
        return false;
    }
    return !saida.Falhou() || FalhaEscrita(erro);
}
