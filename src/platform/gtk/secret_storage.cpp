/*
 * Backs the secrets:get, secrets:set and secrets:remove bridge operations with the Secret Service
 * through libsecret, keying each secret by one "key" attribute of a single schema. Each call
 * allocates a Pending that owns the reply, a cancellable and a timer that cancels it after
 * kTimeoutSeconds. The Pending deletes itself once finish or fail has replied. Get and remove use
 * libsecret's password calls directly. Set first obtains the service and resolves the default
 * collection alias through Store, on_service and on_default_collection, so a missing default
 * keyring fails with its own message instead of a desktop prompt.
 */
#include <libsecret/secret.h>

#include <string>

#include "bridge/arguments.h"
#include "platform/gtk/parts.h"

namespace kovra::platform::gtk {
namespace {

using bridge::Outcome;
using bridge::Reply;
using nlohmann::json;

// The C struct's reserved members share a line rather than take one each.
// clang-format off
const SecretSchema kSchema = {
    "kovra-server-config",
    SECRET_SCHEMA_NONE,
    {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
// clang-format on

// A Secret Service that never answers (a locked keyring waiting on a prompt nobody sees) must
// not hold the page's call forever.
constexpr guint kTimeoutSeconds = 15;

// One in-flight request; it must be heap-allocated, because finish and fail delete it after
// replying, and each callback calls exactly one of them once.
struct Pending {
  Reply reply;
  GCancellable* cancellable = g_cancellable_new();
  guint timeout = 0;

  explicit Pending(Reply r) : reply(std::move(r)) {
    // The lambda captures nothing, so it converts to a plain GSourceFunc and gets the Pending
    // through the user-data pointer.
    timeout = g_timeout_add_seconds(
        kTimeoutSeconds,
        [](gpointer self) -> gboolean {
          auto* me = static_cast<Pending*>(self);
          // Zeroed first, because returning G_SOURCE_REMOVE drops the source and the destructor
          // must not remove it a second time.
          me->timeout = 0;
          // The outstanding libsecret call then ends with G_IO_ERROR_CANCELLED, which finish
          // reports as no response.
          g_cancellable_cancel(me->cancellable);
          return G_SOURCE_REMOVE;
        },
        this);
  }
  ~Pending() {
    // Removing the timer keeps it from firing on a deleted Pending when the answer came first.
    if (timeout) g_source_remove(timeout);
    g_object_unref(cancellable);
  }

  void finish(GError* error, json value) {
    if (!error) {
      reply(Outcome::success(std::move(value)));
    } else {
      // Nothing but the timer cancels the cancellable, so a cancellation error is read as a
      // time-out.
      const bool timed_out = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
      fail(timed_out ? "没有响应" : error->message);
      g_error_free(error);
      // fail has already deleted this object, so falling through to the delete below would free it
      // twice.
      return;
    }
    delete this;
  }

  void fail(const std::string& reason) {
    reply(Outcome::failure("系统安全存储不可用：" + reason));
    delete this;
  }
};

// Storing into a session without a default keyring makes the desktop ask, in its own words, for
// a password for a new one; the panel says instead that the credential cannot be remembered.
constexpr const char* kNoDefaultKeyring = "没有默认的钥匙环";

// Carries the set arguments across the asynchronous steps; it owns the service reference but not
// the Pending, which outlives it.
struct Store {
  Pending* pending;
  std::string key;
  std::string value;
  SecretService* service = nullptr;

  ~Store() {
    if (service) g_object_unref(service);
  }
};

void store_in_default(Store* store) {
  // For key "server" the keyring label becomes "KOVRA server".
  const auto label = "KOVRA " + store->key;
  secret_password_store(
      &kSchema, SECRET_COLLECTION_DEFAULT, label.c_str(), store->value.c_str(), store->pending->cancellable,
      [](GObject*, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        secret_password_store_finish(result, &error);
        static_cast<Pending*>(data)->finish(error, nullptr);
      },
      store->pending, "key", store->key.c_str(), nullptr);
  // The store callback needs only the Pending, so the Store and its service reference are released
  // here.
  delete store;
}

void on_default_collection(GObject*, GAsyncResult* result, gpointer data) {
  auto* store = static_cast<Store*>(data);
  GError* error = nullptr;
  // There are three outcomes: an error, no collection under the default alias (null without an
  // error), or a collection that proves a default keyring exists.
  SecretCollection* collection = secret_collection_for_alias_finish(result, &error);
  if (error) {
    store->pending->finish(error, nullptr);
    delete store;
  } else if (!collection) {
    store->pending->fail(kNoDefaultKeyring);
    delete store;
  } else {
    g_object_unref(collection);
    store_in_default(store);
  }
}

void on_service(GObject*, GAsyncResult* result, gpointer data) {
  auto* store = static_cast<Store*>(data);
  GError* error = nullptr;
  // The result is kept before the error check; on error it is null, and the Store's destructor
  // skips the unref.
  store->service = secret_service_get_finish(result, &error);
  if (error) {
    store->pending->finish(error, nullptr);
    delete store;
    return;
  }
  // SECRET_COLLECTION_NONE resolves only the alias without loading its items, which is all the
  // check needs.
  secret_collection_for_alias(store->service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE,
                              store->pending->cancellable, on_default_collection, store);
}

}  // namespace

void add_secret_operations(bridge::Dispatcher& dispatcher) {
  dispatcher.add_operation("secrets:get", [](const json& args, Reply reply) {
    const auto key = bridge::required_text(args, "key");
    // The timer starts in the constructor, so the 15 seconds cover the whole lookup.
    auto* pending = new Pending(std::move(reply));
    secret_password_lookup(
        &kSchema, pending->cancellable,
        [](GObject*, GAsyncResult* result, gpointer data) {
          GError* error = nullptr;
          gchar* value = secret_password_lookup_finish(result, &error);
          // A key with nothing stored gives a null value and no error, and the page receives JSON
          // null as a success.
          json answer = value ? json(value) : json(nullptr);
          if (value) secret_password_free(value);
          static_cast<Pending*>(data)->finish(error, std::move(answer));
        },
        pending, "key", key.c_str(), nullptr);
  });
  dispatcher.add_operation("secrets:set", [](const json& args, Reply reply) {
    const auto key = bridge::required_text(args, "key");
    const auto value = bridge::required_text(args, "value");
    // The service member starts null and is filled by on_service.
    auto* store = new Store{new Pending(std::move(reply)), key, value};
    secret_service_get(SECRET_SERVICE_NONE, store->pending->cancellable, on_service, store);
  });
  dispatcher.add_operation("secrets:remove", [](const json& args, Reply reply) {
    const auto key = bridge::required_text(args, "key");
    auto* pending = new Pending(std::move(reply));
    secret_password_clear(
        &kSchema, pending->cancellable,
        [](GObject*, GAsyncResult* result, gpointer data) {
          GError* error = nullptr;
          secret_password_clear_finish(result, &error);  // FALSE without error: nothing was stored
          static_cast<Pending*>(data)->finish(error, nullptr);
        },
        pending, "key", key.c_str(), nullptr);
  });
}

}  // namespace kovra::platform::gtk
