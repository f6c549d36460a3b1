#pragma once

#include "core/network/http/router.h"

#include <string>

namespace glimmerpad::standin {

class StateDb;
class StandinContext;
struct StoreRow;

// One part of the stand-in cloud: its own tables, its /v1 routes and its inspection routes. A module
// writes only its own tables and reaches another module's state through that module's functions.
class StandinModule {
public:
    virtual ~StandinModule() = default;
    // Its name: its tables are "<name>_..." and its inspection routes live under /standin/<name>/
    // (with "_" written "-").
    virtual std::string name() const = 0;
    virtual void createTables(StateDb& db) = 0;
    // Its /v1/... routes.
    virtual void mount(network::Router& router, StandinContext& context) = 0;
    virtual void mountInspection(network::Router& router, StandinContext& context) = 0;
    // At every start with --demo, for the demonstration store; runs again at each start, so it
    // adds only what is missing.
    virtual void startDemonstration(const StoreRow& demo, StandinContext& context) {
        (void)demo;
        (void)context;
    }
    // A listener of its own beside the frame's: started once the frame listens, stopped before the
    // frame stops.
    virtual void startListening(StandinContext& context) { (void)context; }
    virtual void stopListening() {}
};

// The path segment of a module's name.
std::string modulePathName(const std::string& name);

} // namespace glimmerpad::standin
