#include "key_set.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "key_check.h"
#include "platform.h"

namespace pembake {
namespace {

// Keys a thread takes at a time: enough that taking them costs nothing
// beside checking them, few enough that the threads finish together.
constexpr std::size_t kKeysPerTake = 32;

// The first failure among keys [begin, end), by index, as the threads find
// them in any order.
class FirstFailure {
public:
    explicit FirstFailure(std::size_t end) : end_(end), index_(end) {}

    void Record(std::size_t index, const std::string& message) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (index >= index_.load(std::memory_order_relaxed)) return;
        index_.store(index, std::memory_order_relaxed);
        message_ = message;
    }
    // Keys from here on cannot change the outcome.
    std::size_t Index() const { return index_.load(std::memory_order_relaxed); }
    void ThrowIfAny() const {
        if (Index() != end_) throw std::runtime_error(message_);
    }

private:
    const std::size_t end_;
    std::mutex mutex_;
    std::atomic<std::size_t> index_;
    std::string message_;
};

// Checks keys[begin, end) on up to every hardware thread; throws the first
// failure's message.
void CheckKeys(const std::vector<KeyFromFile>& keys, const std::vector<std::string>& paths,
               std::size_t begin, std::size_t end, TestKeys testKeys) {
    const bool allowTestKeys = testKeys == TestKeys::kAllow;
    FirstFailure failure(end);
    std::atomic<std::size_t> next{begin};
    const auto work = [&] {
        for (;;) {
            const std::size_t from = next.fetch_add(kKeysPerTake);
            if (from >= std::min(end, failure.Index())) return;
            for (std::size_t i = from; i < std::min(from + kKeysPerTake, end); ++i) {
                try {
                    CheckPublicKey(keys[i].key, paths[i], allowTestKeys);
                } catch (const std::exception& error) {
                    failure.Record(i, error.what());
                    return;
                }
            }
        }
    };
    const std::size_t threads = std::min<std::size_t>(
        std::max(1u, std::thread::hardware_concurrency()), (end - begin) / kKeysPerTake + 1);
    std::vector<std::thread> helpers;
    // The calling thread is one of them; a thread that cannot start leaves
    // its share to the others.
    try {
        for (std::size_t i = 1; i < threads; ++i) helpers.emplace_back(work);
    } catch (const std::system_error&) {
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    failure.ThrowIfAny();
}

}  // namespace

std::vector<KeyFromFile> ReadPublicKeys(const std::vector<std::string>& paths, TestKeys testKeys) {
    std::vector<KeyFromFile> keys;
    std::size_t current = 0;  // the path being read, for the message
    try {
        keys.reserve(paths.size());
        if (paths.size() < kKeysForThreads) {
            for (; current < paths.size(); ++current) {
                keys.push_back(ReadUncheckedKeyFromFile(paths[current]));
                CheckPublicKey(keys.back().key, paths[current], testKeys == TestKeys::kAllow);
            }
            return keys;
        }
        // Files are read in order and their keys checked in batches: before a
        // file that may wait, before a failure to read one is reported, and at
        // the end.
        std::size_t checked = 0;
        for (; current < paths.size(); ++current) {
            if (!IsRegularFile(paths[current])) {
                CheckKeys(keys, paths, checked, keys.size(), testKeys);
                checked = keys.size();
            }
            try {
                keys.push_back(ReadUncheckedKeyFromFile(paths[current]));
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception&) {
                CheckKeys(keys, paths, checked, keys.size(), testKeys);
                throw;
            }
        }
        CheckKeys(keys, paths, checked, keys.size(), testKeys);
        return keys;
    } catch (const std::bad_alloc&) {
        // Said in words; the keys are let go first, so that the message finds
        // room.
        std::vector<KeyFromFile>().swap(keys);
        throw std::runtime_error("out of memory while reading " +
                                 paths[std::min(current, paths.size() - 1)]);
    }
}

}  // namespace pembake
