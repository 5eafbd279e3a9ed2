// The connect manager ("connectmanager") and the services behind it
// ("host:connect"): login, registration, service assignment, secure mail and
// the update service, answered with the keys the cloud connector reads.
#include "SimCommands.h"

namespace quilonsim {
namespace {

constexpr const char* kManager = "connectmanager";
constexpr const char* kServices = "host:connect";

Handler Answer(CCustomParamList pairs) {
  return [pairs](Context&, const WireCommand&, WireAnswer& a) { a.pairs = pairs; };
}

void Register(Context& c, const WireCommand& cmd, WireAnswer& a) {
  std::string number = c.NewId("K");
  a.pairs = {{"keltonumber", number}, {"superpin", "SIMPIN"}, {"username", Param(cmd, "email")},
             {"password", "SIMPW-" + number}, {"result", "true"}};
}

void Assign(Context& c, const WireCommand& cmd, WireAnswer& a) {
  c.state.SetMeta("service:" + Param(cmd, "servicename"), "true");
  c.events.Push({"callback", "", 13, "initialized", 0});
  a.pairs = {{"result", "true"}};
}

void IsAssigned(Context& c, const WireCommand& cmd, WireAnswer& a) {
  a.pairs = {{"result", c.state.Meta("service:" + Param(cmd, "servicename")) == "true" ? "true" : "false"}};
}

void SendMail(Context& c, const WireCommand&, WireAnswer& a) { a.pairs = {{"mailid", c.NewId("MAIL-")}}; }

const HandlerRegistrar g_connect[] = {
    {kManager, "login", Answer({{"result", "true"}})},
    {kManager, "setWaitForConnectTimeout", Answer({})},
    {kManager, "startInstance", Answer({{"result", "true"}})},
    {kManager, "registerNewUser", Register},
    {kServices, "logout", Answer({{"result", "true"}})},
    {kServices, "assignService", Assign},
    {kServices, "isServiceAssigned", IsAssigned},
    {kServices, "getCurrentLoggedInUser", Answer({{"result", "true"}, {"keltonumber", "K0"}})},
    {kServices, "SecureMailClient.startSecureMailClient", Answer({})},
    {kServices, "SecureMailClient.setConfiguration", Answer({})},
    {kServices, "SecureMailClient.sendMail", SendMail},
    {kServices, "Tavro.getActivationKey", Answer({{"result", "SIM-ACTIVATION-KEY"}})},
    {kServices, "Vantrix.register", Answer({{"deviceId", "DEV-1"}, {"customerId", "CUST-1"}})},
    {kServices, "Vantrix.isCustomerRegistered", Answer({{"isregistered", "true"}})},
    {kServices, "Vantrix.showVantrixClient", Answer({})},
    {kServices, "Vantrix.showSettings", Answer({})},
    {kServices, "Vantrix.showHistory", Answer({})},
    {kServices, "Vantrix.getSetupAvailable", Answer({{"count", "0"}})},
    {kServices, "Vantrix.setInstallationState", Answer({})},
    {kServices, "Vantrix.setSoftware", Answer({})},
    {kServices, "Vantrix.pingBackend", Answer({{"result", "true"}})},
    {kServices, "Vantrix.configure", Answer({})},
    {kServices, "Vantrix.getPluginState", Answer({{"state", "INITIALIZED"}})},
};

}  // namespace
}  // namespace quilonsim
