// A bounded queue between threads: the producer waits while it is full, so a
// fast stage runs ahead of a slow one by a few items at most and memory stays
// flat whatever the length of the run.
#ifndef FOLIMAR_RENDER_FILA_H
#define FOLIMAR_RENDER_FILA_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

template <typename T>
class FilaLimitada {
  public:
    explicit FilaLimitada(size_t maximo) : maximo_(maximo) {}

    // Waits for room; false, and the item dropped, once the queue is
    // stopped.
    bool Poe(T &&item) {
        std::unique_lock<std::mutex> g(trava_);
        cheia_.wait(g, [this] { return itens_.size() < maximo_ || parada_; });
        if (parada_) return false;
        itens_.push_back(std::move(item));
        vazia_.notify_one();
        return true;
    }

    // Waits for an item; false once the queue is closed and empty.
    bool Tira(T &item) {
        std::unique_lock<std::mutex> g(trava_);
        vazia_.wait(g, [this] { return !itens_.empty() || fechada_; });
        if (itens_.empty()) return false;
        item = std::move(itens_.front());
        itens_.pop_front();
        cheia_.notify_one();
        return true;
    }

    // No more items will come: the takers end once the queue is empty.
    void Fecha() {
        std::lock_guard<std::mutex> g(trava_);
        fechada_ = true;
        vazia_.notify_all();
    }

    // The taking side gave up: producers stop at their next item.
    void Para() {
        std::lock_guard<std::mutex> g(trava_);
        parada_ = true;
        cheia_.notify_all();
    }

    bool Parada() {
        std::lock_guard<std::mutex> g(trava_);
        return parada_;
    }

  private:
    const size_t maximo_;
    std::mutex trava_;
    std::condition_variable cheia_, vazia_;
    std::deque<T> itens_;
    bool fechada_ = false;
    bool parada_ = false;
};

#endif
