#include "render/pdf/junta.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "render/pdf/copia_objetos.h"
#include "render/pdf/leitor_parte.h"

namespace {

bool FalhaEscrita(std::string &erro) {
    erro = "Erro na gravacao do PDF";
    return false;
}

// A part open for reading: its descriptor (its own when it was opened by
// name, closed with it) and its reader.
struct ParteAberta {
    int fd = -1;
    bool propria = false;
    std::optional<ParteLida> parte;
    ParteAberta() = default;
    ParteAberta(const ParteAberta &) = delete;
    ParteAberta &operator=(const ParteAberta &) = delete;
    ~ParteAberta() {
        if (propria) ::close(fd);
    }
};

// Opens the part and reads its structure.
bool Abre(const ParteParaJuntar &p, ParteAberta &a, std::string &erro) {
    a.fd = p.fd;
    if (a.fd < 0) {
        // Not held up by a FIFO put where the part was.
        a.fd = ::open(p.nome.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (a.fd < 0) {
            erro = "Erro na abertura do arquivo [" + p.nome + "]";
            return false;
        }
        a.propria = true;
    }
    struct stat st;
    if (::fstat(a.fd, &st) != 0) {
        erro = "Erro na leitura do arquivo [" + p.nome + "]";
        return false;
    }
    if (a.propria && !S_ISREG(st.st_mode)) {
        erro = "Erro: a parte [" + p.nome + "] nao e um arquivo comum";
        return false;
    }
    a.parte.emplace(p.nome, a.fd, static_cast<uint64_t>(st.st_size));
    if (!a.parte->LeEstrutura()) {
        erro = a.parte->Erro();
        return false;
    }
    return true;
}

// The part's record: the one the run kept for it, or its /Keywords, whose
// seal is then checked (unless it was, `selada`).
bool LeRegistro(const ParteParaJuntar &p, ParteAberta &a, RegistroParte &r, std::string &erro,
                bool selada = false) {
    if (p.registro != nullptr) {
        r = *p.registro;
        return true;
    }
    // A sealed part's seal before its record: a part changed on the way is
    // damaged, whatever its record then seems to be (another form, no
    // record at all). A PDF without a seal is known by its record: another
    // program's, or a part that lost its end.
    if (!selada && a.parte->TemSelo()) {
        if (!a.parte->ConfereSelo()) {
            erro = a.parte->Erro();
            return false;
        }
        selada = true;
    }
    if (a.parte->LeRegistro(r) && (selada || a.parte->ConfereSelo())) return true;
    erro = a.parte->Erro();
    return false;
}

long LadosDe(const RegistroParte &r) {
    return r.primeiro_lado == 0 && r.ultimo_lado == 0 ? 0 : r.ultimo_lado - r.primeiro_lado + 1;
}

// The documents of a part after those before it: a document cut between
// two parts is one.
bool SomaDocumentos(const RegistroParte &r, const std::string &nome,
                    std::vector<DocumentoJuntado> &documentos, long &paginas, std::string &erro) {
    for (const DocumentoDaParte &d : r.documentos) {
        if (!documentos.empty() && documentos.back().documento == d.documento) {
            if (documentos.back().duplex != d.duplex) {
                erro = "Erro: a parte [" + nome + "] esta danificada (registro)";
                return false;
            }
            documentos.back().paginas += d.lados;
        } else {
            if (!documentos.empty() && d.documento < documentos.back().documento) {
                erro = "Erro: a parte [" + nome + "] esta fora de ordem";
                return false;
            }
            documentos.push_back({d.documento, paginas, d.lados, d.duplex});
        }
        paginas += d.lados;
    }
    return true;
}

bool MesmoFluxo(const RegistroParte &a, const RegistroParte &r, const std::string &nome_a,
                const std::string &nome_r, std::string &erro) {
    if (r.tamanho_fluxo != a.tamanho_fluxo || r.md5_fluxo != a.md5_fluxo ||
        r.total_lados != a.total_lados) {
        erro = "Erro: as partes [" + nome_a + "] e [" + nome_r + "] nao sao do mesmo fluxo";
        return false;
    }
    if (r.n != a.n) {
        erro = "Erro: as partes [" + nome_a + "] e [" + nome_r + "] nao sao da mesma divisao (" +
               std::to_string(a.n) + " e " + std::to_string(r.n) + " partes)";
        return false;
    }
    return true;
}

// Parts drawn by other versions of the program, of cairo or of the fonts
// may draw the same sides otherwise (other glyphs, other metrics, other
// subsets): joined, they would not be the PDF one run makes. A run's own
// records carry none of these, alike.
bool MesmasVersoes(const RegistroParte &a, const RegistroParte &r, const std::string &nome_a,
                   const std::string &nome_r, std::string &erro) {
    struct Campo {
        const char *nome;
        std::string RegistroParte::*valor;
        size_t mostrado;  // of a digest, its first hex digits
    };
    static constexpr Campo kCampos[] = {{"folimar-pdf", &RegistroParte::versao, std::string::npos},
                                        {"cairo", &RegistroParte::cairo, std::string::npos},
                                        {"fontes", &RegistroParte::fontes, 8}};
    for (const Campo &c : kCampos) {
        const std::string &x = a.*c.valor, &y = r.*c.valor;
        if (x == y) continue;
        erro = "Erro: as partes [" + nome_a + "] e [" + nome_r +
               "] foram desenhadas por versoes diferentes (" + c.nome + " " +
               x.substr(0, c.mostrado) + " e " + y.substr(0, c.mostrado) + ")";
        return false;
    }
    return true;
}

std::string Qual(const std::string &nome, const RegistroParte &r) {
    return "[" + nome + "] (parte " + std::to_string(r.k) + " de " + std::to_string(r.n) + ")";
}

bool LadosSeguem(const RegistroParte &r, const std::string &nome, long &proximo,
                 std::string &erro) {
    if (r.primeiro_lado == 0 && r.ultimo_lado == 0) return true;
    if (r.primeiro_lado != proximo) {
        erro = "Erro: os lados da parte [" + nome + "] nao seguem os da anterior";
        return false;
    }
    proximo = r.ultimo_lado + 1;
    return true;
}

// The parts are one split of one stream, in order, every part there: with
// every record at hand, the message names what is wrong.
bool ConfereDivisao(const std::vector<ParteParaJuntar> &partes,
                    const std::vector<RegistroParte> &rs, std::string &erro) {
    const RegistroParte &a = rs[0];
    for (size_t i = 0; i < rs.size(); ++i)
        if (!MesmasVersoes(a, rs[i], partes[0].nome, partes[i].nome, erro) ||
            !MesmoFluxo(a, rs[i], partes[0].nome, partes[i].nome, erro))
            return false;
    const int n = a.n;
    for (size_t i = 0; i < rs.size(); ++i) {
        const int esperada = static_cast<int>(i) + 1;
        const int k = rs[i].k;
        if (k == esperada) continue;
        const std::string qual = Qual(partes[i].nome, rs[i]);
        bool antes = false, depois = false;
        for (size_t j = 0; j < rs.size(); ++j) {
            if (j < i && rs[j].k == k) antes = true;
            if (j > i && rs[j].k == esperada) depois = true;
        }
        if (antes)
            erro = "Erro: a parte " + qual + " esta repetida";
        else if (esperada > n)
            erro = "Erro: parte a mais " + qual;
        else if (depois || k < esperada)
            erro = "Erro: a parte " + qual + " esta fora de ordem";
        else
            erro = "Erro: falta a parte " + std::to_string(esperada) + " de " + std::to_string(n);
        return false;
    }
    if (static_cast<int>(rs.size()) < n) {
        erro = "Erro: falta a parte " + std::to_string(rs.size() + 1) + " de " + std::to_string(n);
        return false;
    }
    long proximo = 1;
    for (size_t i = 0; i < rs.size(); ++i)
        if (!LadosSeguem(rs[i], partes[i].nome, proximo, erro)) return false;
    if (proximo != a.total_lados + 1) {
        erro = "Erro: as partes nao tem todos os lados do fluxo";
        return false;
    }
    return true;
}

// Every part's record, and that they belong together, before anything is
// written: the plan of the join.
bool ConfereTodas(const std::vector<ParteParaJuntar> &partes, const OpcoesJunta &o,
                  PlanoJunta &plano, std::string &erro) {
    if (partes.empty()) {
        erro = "Erro: nenhuma parte para juntar";
        return false;
    }
    plano.versao = "1.0";
    std::vector<RegistroParte> registros;
    for (const ParteParaJuntar &p : partes) {
        ParteAberta a;
        RegistroParte r;
        if (!Abre(p, a, erro) || !LeRegistro(p, a, r, erro)) return false;
        if (a.parte->Versao() > plano.versao) plano.versao = a.parte->Versao();
        registros.push_back(std::move(r));
    }
    if (o.confere_divisao && !ConfereDivisao(partes, registros, erro)) return false;
    std::vector<DocumentoJuntado> documentos;
    long paginas = 0;
    for (size_t i = 0; i < registros.size(); ++i)
        if (!SomaDocumentos(registros[i], partes[i].nome, documentos, paginas, erro)) return false;
    if (paginas == 0) {
        erro = "Erro: as partes nao tem nenhuma pagina";
        return false;
    }
    plano.paginas = paginas;
    plano.documentos = static_cast<long>(documentos.size());
    return true;
}

// A part appended by one that has not seen the others: the k-th of the
// first part's split, from its stream, its sides following.
bool ConfereSeguinte(Juncao &j, const RegistroParte &r, const std::string &nome,
                     std::string &erro) {
    const int esperada = j.partes + 1;
    if (j.partes == 0) j.primeira = r;
    const std::string primeira = j.partes == 0 ? nome : "parte 1";
    if (!MesmasVersoes(j.primeira, r, primeira, nome, erro) ||
        !MesmoFluxo(j.primeira, r, primeira, nome, erro))
        return false;
    if (r.k != esperada) {
        if (r.k < esperada)
            erro = "Erro: a parte " + Qual(nome, r) + " esta repetida";
        else
            erro = "Erro: falta a parte " + std::to_string(esperada) + " de " + std::to_string(r.n);
        return false;
    }
    return LadosSeguem(r, nome, j.proximo_lado, erro);
}

void EscreveCabecalho(Juncao &j, const std::string &versao) {
    j.plano.versao = versao;
    j.saida.Poe("%PDF-" + versao + "\n%\xe2\xe3\xcf\xd3\n");
    j.iniciada = true;
}

}  // namespace

bool IniciaJuncao(Juncao &j, const OpcoesJunta &opcoes, const PlanoJunta &plano,
                  std::string &erro) {
    j.opcoes = opcoes;
    j.plano = plano;
    if (plano.paginas <= 0) {
        erro = "Erro: as partes nao tem nenhuma pagina";
        return false;
    }
    // Numbers: the catalog, the Info, the outline (when its size is known),
    // the page tree, then the parts' objects.
    const long documentos = plano.documentos;
    j.indice = documentos > 0 ? 3 : 0;
    const int64_t arvore = 3 + (documentos > 0 ? 1 + documentos : 0);
    j.arvore.Monta(plano.paginas, arvore);
    j.saida.posicoes.assign(static_cast<size_t>(arvore + j.arvore.total), 0);
    j.paginas.reserve(static_cast<size_t>(plano.paginas));
    if (!plano.versao.empty()) EscreveCabecalho(j, plano.versao);
    return true;
}

bool AcrescentaParte(Juncao &j, const ParteParaJuntar &p, std::string &erro) {
    ParteAberta a;
    RegistroParte r;
    if (!Abre(p, a, erro) || !LeRegistro(p, a, r, erro, j.registros_conferidos)) return false;
    ParteLida &parte = *a.parte;
    if (!j.registros_conferidos && j.opcoes.confere_divisao && !ConfereSeguinte(j, r, p.nome, erro))
        return false;
    ++j.partes;
    if (!j.iniciada) EscreveCabecalho(j, parte.Versao());
    if (parte.Versao() > j.plano.versao) {
        erro = "Erro: a parte [" + p.nome + "] e de outra versao do PDF (" + parte.Versao() + ")";
        return false;
    }
    long paginas_antes = static_cast<long>(j.paginas.size());
    if (!SomaDocumentos(r, p.nome, j.documentos, paginas_antes, erro)) return false;
    const long lados = LadosDe(r);
    // cairo gives a surface that drew nothing a blank page: a part of no
    // sides has one, and nothing of it is taken.
    if (lados == 0) return true;
    if (static_cast<long>(j.paginas.size()) + lados > j.plano.paginas) {
        erro = "Erro: as partes tem mais paginas que as " + std::to_string(j.plano.paginas) +
               " previstas";
        return false;
    }
    std::vector<uint32_t> paginas;
    if (!parte.LePaginas(paginas)) {
        erro = parte.Erro();
        return false;
    }
    if (static_cast<long>(paginas.size()) != lados) {
        erro = "Erro: a parte [" + p.nome + "] esta danificada (" + std::to_string(lados) +
               " paginas no registro, " + std::to_string(paginas.size()) + " no arquivo)";
        return false;
    }
    return CopiaObjetos(parte, paginas, j.arvore, j.saida, j.paginas, erro, &j.compartilhados,
                        r.k == r.n);
}

bool TerminaJuncao(Juncao &j, ResultadoJunta &resultado, std::string &erro) {
    if (j.partes == 0) {
        erro = "Erro: nenhuma parte para juntar";
        return false;
    }
    if (!j.registros_conferidos && j.opcoes.confere_divisao) {
        if (j.partes < j.primeira.n) {
            erro = "Erro: falta a parte " + std::to_string(j.partes + 1) + " de " +
                   std::to_string(j.primeira.n);
            return false;
        }
        if (j.proximo_lado != j.primeira.total_lados + 1) {
            erro = "Erro: as partes nao tem todos os lados do fluxo";
            return false;
        }
    }
    const long paginas = static_cast<long>(j.paginas.size());
    const long documentos = static_cast<long>(j.documentos.size());
    if (paginas != j.plano.paginas ||
        (j.plano.documentos >= 0 && documentos != j.plano.documentos)) {
        erro = "Erro: as partes tem " + std::to_string(paginas) + " paginas em " +
               std::to_string(documentos) + " documentos, e nao as " +
               std::to_string(j.plano.paginas) + " previstas";
        return false;
    }
    if (j.plano.documentos < 0) {
        // The outline after the parts' objects.
        j.indice = static_cast<int64_t>(j.saida.posicoes.size());
        j.saida.posicoes.resize(j.saida.posicoes.size() + 1 + j.documentos.size(), 0);
    }
    EscreveArvore(j.saida, j.arvore, j.paginas);
    EscreveIndice(j.saida, j.indice, j.documentos, j.paginas);
    EscreveCatalogo(j.saida, j.arvore, j.indice, j.documentos);
    EscreveInfo(j.saida, j.opcoes.info);
    EscreveTabela(j.saida);
    if (!j.saida.Esvazia()) return FalhaEscrita(erro);
    resultado.paginas = paginas;
    resultado.documentos = documentos;
    resultado.compartilhados = j.compartilhados.objetos;
    resultado.bytes_poupados = j.compartilhados.poupados;
    return true;
}

bool Junta(const std::vector<ParteParaJuntar> &partes, const OpcoesJunta &opcoes,
           const EscritaJunta &escreve, ResultadoJunta &resultado, std::string &erro) {
    PlanoJunta plano;
    if (!ConfereTodas(partes, opcoes, plano, erro)) return false;
    Juncao j(escreve);
    j.registros_conferidos = true;
    if (!IniciaJuncao(j, opcoes, plano, erro)) return false;
    for (const ParteParaJuntar &p : partes)
        if (!AcrescentaParte(j, p, erro)) return false;
    return TerminaJuncao(j, resultado, erro);
}

std::string TituloDoPdf(const std::string &destino) {
    if (destino == "-" || destino.empty()) return "folimar-pdf";
    const size_t barra = destino.rfind('/');
    std::string nome = barra == std::string::npos ? destino : destino.substr(barra + 1);
    if (nome.size() > 4) {
        std::string fim = nome.substr(nome.size() - 4);
        // Bytes past ASCII are no letter here (tolower of a negative char
        // is undefined).
        std::transform(fim.begin(), fim.end(), fim.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        if (fim == ".pdf") nome.resize(nome.size() - 4);
    }
    return nome.empty() ? "folimar-pdf" : nome;
}
