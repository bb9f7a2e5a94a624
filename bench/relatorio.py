#!/usr/bin/env python3
"""Turns the measurements of bench/run (dados.tsv) into resultados.md, the
plot data and tempo.png.

    relatorio.py DADOS.tsv PASTA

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


def main(dados, pasta):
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
    main(sys.argv[1], sys.argv[2])
