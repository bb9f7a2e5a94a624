#!/usr/bin/env python3
"""Turns the measurements of bench/run (dados.tsv, and render.tsv for the
rendering rows) into resultados.md, the plot data, tempo.png and render.png.

    relatorio.py DADOS.tsv PASTA [RENDER.tsv]

Time per page is wall time over pages; time per object is wall time over
pages times the objects drawn per page (the K variable objects plus the 10
fixed ones), so that growth with K shows up as a rising curve.
"""

import csv
import os
import subprocess
import sys

FIXOS = 10
MIB = 1024 * 1024


def le(caminho):
    with open(caminho, newline="") as f:
        return list(csv.DictReader(f, delimiter="\t"))


def num(x):
    return f"{x:,.0f}"


# The rendering pipelines, in the order of the table, with what they run.
RENDER = [
    ("folimar-pdf", "`folimar spool fmt | folimar-pdf --images DIR -o f.pdf`"),
    ("fop", "`fop -c fop.xconf -fo paginas.fo -pdf x.pdf` (XSL-FO written beforehand)"),
    ("enscript-ps2pdf", "`enscript -q -p - spool | ps2pdf - e.pdf`"),
]


def render(linhas, pasta):
    """The rendering table, its targets and render.png; returns markdown lines."""
    # Rows "turnos": the median ratio of enscript | ps2pdf's time to
    # folimar | folimar-pdf's, the two timed in turns (tempo_s), its least
    # (desvio_s) and greatest (rss_kib_estagios) value.
    turnos = {int(r["N"]): r for r in linhas if r["ferramenta"] == "turnos"}
    linhas = [r for r in linhas if r["ferramenta"] != "turnos"]
    for r in linhas:
        r["n"] = int(r["N"])
        r["t"] = float(r["tempo_s"])
        r["pps"] = r["n"] / r["t"]
        r["picos"] = [int(x) / 1024 for x in r["rss_kib_estagios"].split(",")]
        # The renderer's own peak is the last stage's; the target is on it.
        r["rss"] = r["picos"][-1]
        r["bpp"] = int(r["bytes_pdf"]) / r["n"]
    cel = {(r["ferramenta"], r["n"]): r for r in linhas}
    ns = sorted({r["n"] for r in linhas})
    md = ["## Rendering to PDF", ""]
    md.append(
        "The same pages, K=100, from the spool to a PDF file: " + "; ".join(
            f"{nome}: {cmd}" for nome, cmd in RENDER) + ". Pages are the spool's pages (page"
        " sides of the document); enscript lays them out on more sheets of its own (PDF pages)."
        " Wall time is the mean of the runs (± standard deviation, or half the range for two);"
        " peak RSS is each stage's own (/usr/bin/time), the greatest over the runs, and the pipeline's"
        " is the sum of its stages' peaks. Bytes per page: PDF bytes over spool pages.")
    md.append("")
    md.append("| program | N pages | runs | wall s | pages/s | peak RSS MiB, last stage "
              "| peak RSS MiB, stages | PDF MB | PDF pages | PDF bytes/page |")
    md.append("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for nome, _ in RENDER:
        for n in ns:
            r = cel.get((nome, n))
            if not r:
                continue
            md.append(
                f"| {nome} | {num(n)} | {r['execucoes']} | {r['t']:.2f} ± {float(r['desvio_s']):.2f} "
                f"| {r['pps']:,.1f} | {r['rss']:.1f} "
                f"| {' + '.join(f'{x:.1f}' for x in r['picos'])} "
                f"| {int(r['bytes_pdf']) / 1e6:.1f} | {num(int(r['paginas_pdf']))} "
                f"| {num(r['bpp'])} |")
    md.append("")
    md.append("### Rendering targets")
    md.append("")
    for n in ns:
        f, x, e = (cel.get((nome, n)) for nome, _ in RENDER)
        if not f:
            if x:
                md.append(f"- N={num(n)}: no folimar-pdf measured; it needs at least "
                          f"{10 * x['pps']:,.0f} pages/s (10x fop)"
                          + (f" and {3 * e['pps']:,.0f} (3x enscript | ps2pdf)" if e else "")
                          + f", under 64 MiB, at most {num(x['bpp'])} PDF bytes per page.")
            continue
        if x:
            q = f["pps"] / x["pps"]
            md.append(f"- N={num(n)}: pages per second against fop {q:.1f}x (target at least"
                      f" 10x): {'met' if q >= 10 else 'NOT met'}.")
        if e:
            q = f["pps"] / e["pps"]
            md.append(f"- N={num(n)}: pages per second against enscript | ps2pdf {q:.1f}x"
                      f" (target at least 3x): {'met' if q >= 3 else 'NOT met'}.")
        if n in turnos:
            t = turnos[n]
            q = float(t["tempo_s"])
            md.append(f"- N={num(n)}: the same, timed in turns: median {q:.2f}x"
                      f" ({float(t['desvio_s']):.2f} to {float(t['rss_kib_estagios']):.2f},"
                      f" {t['execucoes']} rounds): {'met' if q >= 3 else 'NOT met'}.")
        md.append(f"- N={num(n)}: folimar-pdf peak RSS {f['rss']:.1f} MiB (target under 64 MiB):"
                  f" {'met' if f['rss'] < 64 else 'NOT met'}.")
        if x:
            md.append(f"- N={num(n)}: PDF bytes per page {num(f['bpp'])} against fop's"
                      f" {num(x['bpp'])} (target no more): {'met' if f['bpp'] <= x['bpp'] else 'NOT met'}.")
    a, b = cel.get(("folimar-pdf", 1000)), cel.get(("folimar-pdf", 10000))
    if a and b:
        q = b["rss"] / a["rss"]
        md.append(f"- folimar-pdf peak RSS, N=10,000 / N=1,000 = {q:.3f} (target within 10%):"
                  f" {'met' if abs(q - 1) <= 0.10 else 'NOT met'}.")
    md.append("")
    md.append("![pages per second and peak memory of the rendering pipelines](render.png)")
    md.append("")

    tsv = os.path.join(pasta, "render-grafico.tsv")
    with open(tsv, "w") as f:
        for nome, _ in RENDER:
            if not any((nome, n) in cel for n in ns):
                continue
            f.write({"enscript-ps2pdf": "enscript | ps2pdf"}.get(nome, nome) + "\t"
                    + "\t".join(f"{cel[(nome, n)]['pps']:.2f}" if (nome, n) in cel else "NaN"
                                 for n in ns) + "\t"
                    + "\t".join(f"{sum(cel[(nome, n)]['picos']):.2f}" if (nome, n) in cel else "NaN"
                                 for n in ns) + "\n")
    png = os.path.join(pasta, "render.png")
    colunas = len(ns)
    pps = ", ".join(f"'{tsv}' using {2 + i}:xtic(1) title 'N={num(n)}'" for i, n in enumerate(ns))
    rss = ", ".join(f"'{tsv}' using {2 + colunas + i}:xtic(1) title 'N={num(n)}'"
                    for i, n in enumerate(ns))
    script = f"""
set terminal pngcairo size 1100,450 font ',10' noenhanced
set output '{png}'
set datafile separator "\\t"
set multiplot layout 1,2
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.8 border -1
set grid ytics
set key top right
set title 'pages per second, K=100 (log scale)'
set logscale y
set ylabel 'pages per second'
plot {pps}
set title 'peak resident memory of the pipeline, sum of its stages (log scale)'
set ylabel 'MiB'
plot {rss}
unset multiplot
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)
    return md


def main(dados, pasta, dados_render=None):
    linhas = le(dados)
    ens = {int(r["N"]): r for r in linhas if r["ferramenta"] == "enscript"}
    # Rows "alternado": the median ratio of the two programs timed in turns
    # (tempo_s), its least (desvio_s) and greatest (rss_kib) value.
    alt = {int(r["N"]): r for r in linhas if r["ferramenta"] == "alternado"}
    fol = [r for r in linhas if r["ferramenta"] == "folimar"]
    for r in fol:
        r["n"] = int(r["N"])
        r["k"] = int(r["K"])
        r["t"] = float(r["tempo_s"])
        r["us_pag"] = r["t"] / r["n"] * 1e6
        r["us_obj"] = r["t"] / (r["n"] * (r["k"] + FIXOS)) * 1e6
        r["rss"] = int(r["rss_kib"]) / 1024

    md = ["# folimar: measurements", ""]
    md.append(
        "Release build; trace lines to /dev/null, the document to /dev/null. Each page: a header"
        " line and four sections of 15 data lines. Objects per page: K variable objects plus 10"
        " fixed ones. Wall time is the mean of the runs (hyperfine), or of two runs under"
        " /usr/bin/time -v for the biggest cells (± half their range); peak RSS from /usr/bin/time -v. Time per"
        " object is wall time over pages times objects per page.")
    md.append("")
    md.append("| N pages | K | back | runs | wall s | pages/s | µs/page | µs/object "
              "| spool MB/s | output MB/s | output MB | peak RSS MiB |")
    md.append("|---:|---:|:---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for r in sorted(fol, key=lambda r: (r["n"], r["k"], r["verso"])):
        t = r["t"]
        md.append(
            f"| {num(r['n'])} | {num(r['k'])} | {'yes' if r['verso'] == '1' else 'no'} "
            f"| {r['execucoes']} | {t:.3f} ± {float(r['desvio_s']):.3f} | {num(r['n'] / t)} "
            f"| {r['us_pag']:.1f} | {r['us_obj']:.3f} "
            f"| {int(r['bytes_spool']) / t / 1e6:.1f} | {int(r['bytes_saida']) / t / 1e6:.1f} "
            f"| {int(r['bytes_saida']) / 1e6:.1f} | {r['rss']:.1f} |")
    md.append("")
    md.append("enscript on the same spools (`enscript -q -p - spool`, PostScript to /dev/null):")
    md.append("")
    md.append("| N pages | runs | wall s | pages/s | spool MB/s | peak RSS MiB "
              "| folimar K=100 pages/s ÷ enscript pages/s | the same, timed in turns: median (range) |")
    md.append("|---:|---:|---:|---:|---:|---:|---:|---:|")
    razoes = {}
    for n, r in sorted(ens.items()):
        t = float(r["tempo_s"])
        f100 = [x for x in fol if x["n"] == n and x["k"] == 100 and x["verso"] == "0"]
        razao = f"{(n / f100[0]['t']) / (n / t):.2f}" if f100 else "-"
        if f100:
            razoes[n] = (n / f100[0]["t"]) / (n / t)
        turnos = "-"
        if n in alt:
            a = alt[n]
            turnos = (f"{float(a['tempo_s']):.2f} ({float(a['desvio_s']):.2f} to "
                      f"{float(a['rss_kib']):.2f}, {a['execucoes']} rounds)")
        md.append(f"| {num(n)} | {r['execucoes']} | {t:.3f} | {num(n / t)} "
                  f"| {int(r['bytes_spool']) / t / 1e6:.1f} | {int(r['rss_kib']) / 1024:.1f} "
                  f"| {razao} | {turnos} |")
    md.append("")

    md.append("## Targets")
    md.append("")
    simples = [r for r in fol if r["verso"] == "0"]

    def celula(n, k):
        c = [r for r in simples if r["n"] == n and r["k"] == k]
        return c[0] if c else None

    if razoes:
        pior = min(razoes.values())
        md.append(f"- Pages per second against enscript, K=100: lowest ratio {pior:.2f} "
                  f"(target at least 3): {'met' if pior >= 3 else 'NOT met'}.")
    if alt:
        pior = min(float(a["tempo_s"]) for a in alt.values())
        md.append(f"- The same, timed in turns: lowest median ratio {pior:.2f} "
                  f"(target at least 3): {'met' if pior >= 3 else 'NOT met'}.")
    ns = sorted({r["n"] for r in simples})
    ks = sorted({r["k"] for r in simples})
    for k in ks:
        a, b = celula(ns[0], k), celula(ns[-1], k)
        if a and b and a is not b:
            q = b["us_pag"] / a["us_pag"]
            md.append(f"- Time per page, K={k}: N={num(ns[-1])} / N={num(ns[0])} = {q:.3f} "
                      f"(target at most 1.15): {'met' if q <= 1.15 else 'NOT met'}.")
    for n in ns:
        a, b = celula(n, ks[0]), celula(n, ks[-1])
        if a and b and a is not b:
            q = b["us_obj"] / a["us_obj"]
            md.append(f"- Time per object, N={num(n)}: K={num(ks[-1])} / K={num(ks[0])} = {q:.3f} "
                      f"(target at most 1.15): {'met' if q <= 1.15 else 'NOT met'}.")
    if fol:
        maior = max(r["rss"] for r in fol)
        md.append(f"- Peak resident memory: at most {maior:.1f} MiB over all cells "
                  f"(target under 16 MiB): {'met' if maior < 16 else 'NOT met'}.")
    for k in ks:
        a, b = celula(ns[0], k), celula(ns[-1], k)
        if a and b and a is not b:
            q = b["rss"] / a["rss"]
            md.append(f"- Peak resident memory, K={k}: N={num(ns[-1])} / N={num(ns[0])} = "
                      f"{q:.3f} (target within 10%): {'met' if abs(q - 1) <= 0.10 else 'NOT met'}.")
    md.append("")
    md.append("![time per page and per object](tempo.png)")
    md.append("")
    if dados_render and os.path.exists(dados_render):
        linhas_render = le(dados_render)
        if linhas_render:
            md += render(linhas_render, pasta)
    with open(os.path.join(pasta, "resultados.md"), "w") as f:
        f.write("\n".join(md))

    # One data block per K (time per page against N) and one per N (time per
    # object against K), for gnuplot's `index`.
    tsv = os.path.join(pasta, "grafico.tsv")
    with open(tsv, "w") as f:
        for k in ks:
            f.write(f"# K={k}\n")
            for r in sorted((r for r in simples if r["k"] == k), key=lambda r: r["n"]):
                f.write(f"{r['n']}\t{r['us_pag']:.4f}\n")
            f.write("\n\n")
        for n in ns:
            f.write(f"# N={n}\n")
            for r in sorted((r for r in simples if r["n"] == n), key=lambda r: r["k"]):
                f.write(f"{r['k']}\t{r['us_obj']:.5f}\n")
            f.write("\n\n")
    png = os.path.join(pasta, "tempo.png")
    pag = ", ".join(f"'{tsv}' index {i} with linespoints title 'K={k}'" for i, k in enumerate(ks))
    obj = ", ".join(f"'{tsv}' index {len(ks) + i} with linespoints title 'N={n}'"
                    for i, n in enumerate(ns))
    script = f"""
set terminal pngcairo size 1100,450 font ',10'
set output '{png}'
set multiplot layout 1,2
set logscale x
set grid
set key top left
set title 'time per page against N'
set xlabel 'N (pages)'
set ylabel 'µs per page (log scale)'
set logscale y
plot {pag}
unset logscale y
set title 'time per object against K'
set xlabel 'K (variable objects; 10 fixed more per page)'
set ylabel 'µs per object'
set yrange [0:*]
plot {obj}
unset multiplot
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


if __name__ == "__main__":
    main(*sys.argv[1:4])
