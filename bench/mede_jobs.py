#!/usr/bin/env python3
"""Measures folimar-pdf on several worker processes (--jobs N).

    mede_jobs.py --folimar F --pdf P --saida PASTA [--paginas 1000,10000,50000]
                 [--jobs 1,2,4,8,0] [--execucoes R]

For every page count: a spool and a format file of K=100 objects (bench/gera.py,
the rendering workload of bench/run), its images drawn by ghostscript, and the
converter's stream written once. Then, in turns for every N (0 is every core):

  arquivo   folimar-pdf --jobs N on the stream file ("auto": no --jobs, the
            default, which gives each worker 1,000 sides at least)
  cadeia    folimar SPOOL FMT | folimar-pdf --jobs N (the converter a serial
            stage before the workers: the stream on standard input is kept in
            a file of the run's own)

and, on the same pages, `enscript | ps2pdf` and (at 1,000 pages, where it
takes a minute) the XSL-FO engine when they are installed. Each cell is the
best of R runs (default 1). Memory is sampled every 10 ms from /proc over the
renderer and every process it started: the peak of their summed resident
memory, and the greatest peak (VmHWM) of one worker. Writes PASTA/jobs.tsv,
PASTA/jobs.md and, with gnuplot, PASTA/jobs.png (pages per second against N).
"""

import argparse
import os
import resource
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

AQUI = os.path.dirname(os.path.abspath(__file__))
cpu = 0.0  # CPU seconds of the last pipeline measured
perfil = [0.0] * 5  # its busy-core profile (Amostrador.faixas)
cpu_proprio = 0.0  # the CPU seconds of the renderer's own process (the first pass, the join)


def nucleos():
    return len(os.sched_getaffinity(0))


def status(pid, campo):
    try:
        with open(f"/proc/{pid}/status") as f:
            m = re.search(rf"^{campo}:\s+(\d+) kB", f.read(), re.M)
            return int(m.group(1)) if m else 0
    except OSError:
        return 0


def descendentes(pid):
    r, fila = [], [pid]
    while fila:
        p = fila.pop()
        r.append(p)
        try:
            with open(f"/proc/{p}/task/{p}/children") as f:
                fila.extend(int(x) for x in f.read().split())
        except OSError:
            pass
    return r


TIQUES = os.sysconf("SC_CLK_TCK")
# The busy-core profile's bounds: the share of the wall time with fewer than
# 2 cores busy is the run's serial share.
FAIXAS = (2, 4, 8, 12)


def tempo_cpu(pid):
    """User and system CPU seconds of a live process (all its threads)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            campos = f.read().rsplit(")", 1)[1].split()
        return (int(campos[11]) + int(campos[12])) / TIQUES
    except (OSError, IndexError, ValueError):
        return None


class Amostrador(threading.Thread):
    """The summed resident memory of a process and its descendants, and how
    many cores they keep busy: every tenth of a second the CPU time of each
    process of the pipeline (/proc/PID/stat, so that the other work of a
    shared machine is not counted) against the wall time gone by."""

    def __init__(self, pid, outros=()):
        super().__init__(daemon=True)
        self.pid, self.outros, self.fim = pid, list(outros), False
        self.pico_soma = 0
        self.picos = {}  # pid -> VmHWM, KiB
        self.cpu = {}  # pid -> CPU seconds last seen
        self.perfil = []  # (wall seconds, cores busy) of every interval
        self.cpu_proprio = 0.0  # the renderer's own process, the workers not counted

    def amostra_cpu(self):
        ocupado = 0.0
        for p in descendentes(self.pid) + [q for o in self.outros for q in descendentes(o)]:
            c = tempo_cpu(p)
            if c is None:
                continue
            ocupado += c - self.cpu.get(p, 0.0)
            self.cpu[p] = c
            if p == self.pid:
                self.cpu_proprio = c
        return ocupado

    def run(self):
        antes = time.perf_counter()
        self.amostra_cpu()
        voltas = 0
        while not self.fim:
            soma = 0
            for p in descendentes(self.pid):
                soma += status(p, "VmRSS")
                hwm = status(p, "VmHWM")
                if hwm:
                    self.picos[p] = max(self.picos.get(p, 0), hwm)
            self.pico_soma = max(self.pico_soma, soma)
            voltas += 1
            if voltas % 10 == 0:
                agora = time.perf_counter()
                ocupado = self.amostra_cpu()
                self.perfil.append((agora - antes, ocupado / (agora - antes)))
                antes = agora
            time.sleep(0.01)

    def faixas(self):
        """The shares of the wall time with fewer than 2, 2 to 3, 4 to 7, 8
        to 11 and 12 or more cores busy."""
        total = sum(t for t, _ in self.perfil) or 1.0
        limites = (0,) + FAIXAS + (10 ** 6,)
        return [sum(t for t, c in self.perfil if limites[i] <= c + 0.5 < limites[i + 1]) / total
                for i in range(len(limites) - 1)]


def mede(cmd_pdf, entrada_cmd=None):
    """Wall time of the pipeline, the renderer's summed peak, its workers'
    greatest peak, its own peak (KiB); the CPU time of every process of the
    pipeline goes to the global `cpu`."""
    global cpu, perfil, cpu_proprio
    uso = resource.getrusage(resource.RUSAGE_CHILDREN)
    inicio = time.perf_counter()
    produtor = None
    if entrada_cmd:
        produtor = subprocess.Popen(entrada_cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        stdin = produtor.stdout
    else:
        stdin = subprocess.DEVNULL
    p = subprocess.Popen(cmd_pdf, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if produtor:
        produtor.stdout.close()
    a = Amostrador(p.pid, [produtor.pid] if produtor else [])
    a.start()
    s = p.wait()
    fim = time.perf_counter()
    a.fim = True
    a.join()
    if produtor and produtor.wait() != 0 or s != 0:
        sys.exit(f"mede_jobs.py: {' '.join(cmd_pdf)} failed ({s})")
    depois = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = depois.ru_utime + depois.ru_stime - uso.ru_utime - uso.ru_stime
    perfil, cpu_proprio = a.faixas(), a.cpu_proprio
    proprio = a.picos.pop(p.pid, 0)
    trabalhadores = max(a.picos.values(), default=0)
    return fim - inicio, a.pico_soma, trabalhadores, proprio


def paginas_pdf(pdf):
    r = subprocess.run(["pdfinfo", pdf], stdout=subprocess.PIPE, check=True, text=True)
    return int(re.search(r"^Pages:\s+(\d+)", r.stdout, re.M).group(1))


def imagens(pasta):
    os.makedirs(pasta, exist_ok=True)
    for nome, g in (("logo", "450x180"), ("selo", "420x180")):
        w, h = g.split("x")
        subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=bmpmono", "-r300",
                        f"-g{g}", f"-sOutputFile={pasta}/{nome}.bmp", "-c",
                        f"/w {w} 300 div 72 mul def /h {h} 300 div 72 mul def 1.5 setlinewidth "
                        f"2 2 w 4 sub h 4 sub rectstroke /Helvetica-Bold findfont 18 scalefont "
                        f"setfont 10 15 moveto ({nome}) show showpage"], check=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--folimar", required=True)
    ap.add_argument("--pdf", required=True)
    ap.add_argument("--saida", required=True)
    ap.add_argument("--paginas", default="1000,10000,50000")
    ap.add_argument("--jobs", default="1,2,4,8,0,auto")
    ap.add_argument("--execucoes", type=int, default=1)
    ap.add_argument("--modos", default="arquivo,cadeia")
    ap.add_argument("--suporte", help="libfolimar_support.so: with it, the XSL-FO engine at 1,000 pages")
    a = ap.parse_args()
    todos = nucleos()
    ns = [int(x) for x in a.paginas.split(",")]
    js = [x if x == "auto" else int(x) or todos for x in a.jobs.split(",")]
    os.makedirs(a.saida, exist_ok=True)
    linhas = []
    carga = [os.getloadavg()[0]]
    with tempfile.TemporaryDirectory(prefix="folimar-jobs-") as tmp:
        imgs = os.path.join(tmp, "imagens")
        imagens(imgs)
        fmt = os.path.join(tmp, "fmt")
        subprocess.run([sys.executable, os.path.join(AQUI, "gera.py"), "formato", "--objetos", "100",
                        fmt], check=True)
        for n in ns:
            spool, fluxo, pdf = (os.path.join(tmp, x) for x in (f"spool-{n}", f"fluxo-{n}", "f.pdf"))
            subprocess.run([sys.executable, os.path.join(AQUI, "gera.py"), "spool", "--paginas",
                            str(n), spool], check=True)
            inicio = time.perf_counter()
            with open(fluxo, "wb") as f:
                subprocess.run([a.folimar, spool, fmt], stdout=f, stderr=subprocess.DEVNULL, check=True)
            conversor = time.perf_counter() - inicio
            linhas.append(("conversor", n, 1, conversor, 0, 0, 0, os.path.getsize(fluxo), n, 0, 0,
                           os.getloadavg()[0], [0.0] * 5))
            print(f"N={n}: converter {n / conversor:,.0f} pages/s", file=sys.stderr)
            # The cells in turns, round after round, so that a change of the
            # machine's load falls on all of them; each cell is the median
            # of its rounds by wall time.
            celulas = [(j, modo) for j in js for modo in a.modos.split(",")]
            medidas = {c: [] for c in celulas}
            for _ in range(a.execucoes):
                for j, modo in celulas:
                    cmd = [a.pdf, "--images", imgs, "-o", pdf]
                    if j != "auto":
                        cmd += ["--jobs", str(j)]
                    carga_antes = os.getloadavg()[0]
                    if modo == "arquivo":
                        r = mede(cmd + [fluxo])
                    else:
                        r = mede(cmd, entrada_cmd=[a.folimar, spool, fmt])
                    carga.append(os.getloadavg()[0])
                    medidas[(j, modo)].append((r, cpu, cpu_proprio, perfil,
                                               (carga_antes + carga[-1]) / 2,
                                               os.path.getsize(pdf), paginas_pdf(pdf)))
            for j, modo in celulas:
                rodadas = sorted(medidas[(j, modo)], key=lambda m: m[0][0])
                (t, soma, trab, proprio), c, c_proprio, perf, ld, tam, paginas = \
                    rodadas[len(rodadas) // 2]
                linhas.append((modo, n, j, t, soma, trab, proprio, tam, paginas, c, c_proprio,
                               ld, perf))
                print(f"N={n} {modo} --jobs {j}: {paginas / t:,.0f} pages/s, {c:.1f} CPU s, "
                      f"serial {100 * perf[0]:.0f} %, load {ld:.0f}, {soma / 1024:.1f} MiB "
                      f"summed, worker {trab / 1024:.1f} MiB, {tam:,} bytes", file=sys.stderr)
            # enscript | ps2pdf draws some 130 pages a second: 50,000 pages
            # would take longer than the rest of the run.
            if n <= 10000 and shutil.which("enscript") and shutil.which("ps2pdf"):
                t, soma, trab, proprio = mede(["ps2pdf", "-", pdf],
                                              entrada_cmd=["enscript", "-q", "-p", "-", spool])
                linhas.append(("enscript-ps2pdf", n, 1, t, soma, 0, 0, os.path.getsize(pdf),
                               paginas_pdf(pdf), cpu, 0, os.getloadavg()[0], perfil))
                print(f"N={n} enscript | ps2pdf: {n / t:,.0f} pages/s", file=sys.stderr)
            # The XSL-FO engine takes half a minute for 1,000 pages: at that
            # size only, on the same pages written as XSL-FO beforehand.
            if n == 1000 and a.suporte and shutil.which("fop"):
                fo, conf = os.path.join(tmp, "paginas.fo"), os.path.join(tmp, "fop.xconf")
                subprocess.run([sys.executable, os.path.join(AQUI, "gera_fo.py"), "--suporte",
                                a.suporte, "--imagens", imgs, "--config", conf, fluxo, fo],
                               stdout=subprocess.DEVNULL, check=True)
                t, soma, _, _ = mede(["fop", "-q", "-c", conf, "-fo", fo, "-pdf", pdf])
                linhas.append(("fop", n, 1, t, soma, 0, 0, os.path.getsize(pdf), paginas_pdf(pdf),
                               cpu, 0, os.getloadavg()[0], perfil))
                print(f"N={n} fop: {n / t:,.0f} pages/s", file=sys.stderr)
                os.unlink(fo)
            for f in (spool, fluxo, pdf):
                if os.path.exists(f):
                    os.unlink(f)
    carga.append(os.getloadavg()[0])

    with open(os.path.join(a.saida, "jobs.tsv"), "w") as f:
        f.write("modo\tN\tjobs\ttempo_s\trss_soma_kib\trss_trabalhador_kib\trss_juntor_kib\t"
                "bytes_pdf\tpaginas_pdf\tcpu_s\tcpu_proprio_s\tcarga\t"
                + "\t".join(f"nucleos_{x}" for x in ("0-1", "2-3", "4-7", "8-11", "12+")) + "\n")
        for l in linhas:
            f.write("\t".join(str(x) for x in l[:-1]) + "\t"
                    + "\t".join(f"{x:.3f}" for x in l[-1]) + "\n")
    escreve_md(a.saida, linhas, todos, carga)
    grafico(a.saida, linhas, todos)


def escreve_md(saida, linhas, todos, carga):
    um = {(l[0], l[1]): l for l in linhas if l[2] == 1}
    conv = {l[1]: l for l in linhas if l[0] == "conversor"}
    r = [f"Machine: {todos} cores the process may use; load average (1 min) from "
         f"{min(carga):.1f} to {max(carga):.1f} during the run.", "",
         "| pages | input | --jobs | load | wall s | pages/s | × --jobs 1 | CPU s | run's own CPU s "
         "| cores busy <2 / 2-3 / 4-7 / 8-11 / 12+ (% of wall) | "
         "summed peak RSS MiB | worker peak MiB | run's own peak MiB | PDF MB | PDF vs --jobs 1 |",
         "|---:|:---|---:|---:|---:|---:|---:|---:|---:|:---|---:|---:|---:|---:|---:|"]
    for l in linhas:
        modo, n, j, t, soma, trab, proprio, tam, pag, c, c_proprio, ld, perf = l
        if modo not in ("arquivo", "cadeia"):
            continue
        j = "default" if j == "auto" else j
        base = um[(modo, n)]
        r.append(f"| {n:,} | {'file' if modo == 'arquivo' else 'converter pipe'} | {j} | {ld:.0f} | "
                 f"{t:.2f} | {pag / t:,.0f} | {base[3] / t:.2f} | {c:.1f} | {c_proprio:.1f} | "
                 f"{' / '.join(f'{100 * x:.0f}' for x in perf)} | "
                 f"{soma / 1024:.1f} | {trab / 1024:.1f} | "
                 f"{proprio / 1024:.1f} | {tam / 1e6:.1f} | {100 * (tam / base[7] - 1):+.1f} % |")
    r.append("")
    r.append("| pages | converter alone pages/s | enscript \\| ps2pdf pages/s | XSL-FO engine pages/s |")
    r.append("|---:|---:|---:|---:|")
    for n, l in conv.items():
        outros = []
        for ferramenta in ("enscript-ps2pdf", "fop"):
            e = [x for x in linhas if x[0] == ferramenta and x[1] == n]
            outros.append(f"{n / e[0][3]:,.0f}" if e else "-")
        r.append(f"| {n:,} | {n / l[3]:,.0f} | {outros[0]} | {outros[1]} |")
    with open(os.path.join(saida, "jobs.md"), "w") as f:
        f.write("\n".join(r) + "\n")


def grafico(saida, linhas, todos):
    if not shutil.which("gnuplot"):
        return
    dados = os.path.join(saida, "jobs-grafico.dat")
    ns = sorted({l[1] for l in linhas if l[0] == "arquivo"})
    modos = [m for m in ("arquivo", "cadeia") if any(l[0] == m for l in linhas)]
    with open(dados, "w") as f:
        for modo in modos:
            for n in ns:
                f.write(f"# {modo} {n}\n")
                for l in linhas:
                    if l[0] == modo and l[1] == n and l[2] != "auto":
                        f.write(f"{l[2]} {l[8] / l[3]}\n")
                f.write("\n\n")
    plots = []
    i = 0
    for modo, nome in (("arquivo", "file"), ("cadeia", "converter pipe")):
        if modo not in modos:
            continue
        for n in ns:
            plots.append(f"'{dados}' index {i} with linespoints title '{n:,} pages, {nome}'")
            i += 1
    script = f"""set terminal pngcairo size 900,560
set output '{os.path.join(saida, "jobs.png")}'
set title 'folimar-pdf --jobs N: pages per second ({todos} cores, shared)'
set xlabel 'N (worker processes)'
set ylabel 'pages per second'
set key left top
set grid
set xrange [0:{todos + 1}]
plot {", ".join(plots)}
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


if __name__ == "__main__":
    main()
