// A node that stands at the end of routes and writes down every event it
// receives as "field value", for the sensor tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "base/field_types.h"
#include "base/node_types.h"
#include "nodes/node_head.h"
#include "nodes/routes.h"

// Owns one node of type krGEWorldInfo and replaces that type's field operation with record, so
// values routed to the node are stored as text. record finds the recorder through one static
// pointer, so only the most recently built recorder is current.
class EventRecorder {
  public:
    // The node is set up first. The previous operations for the type are then kept, so the
    // destructor can put them back.
    EventRecorder() {
        krGFinitKrNode(&node_, kType, nullptr);
        previous_ = replaceNodeFieldOperations(kType, {record, nullptr});
        current() = this;
    }
    // Undoes the constructor: restores the type's operations, clears the current pointer so record
    // refuses later calls, then clears the node.
    ~EventRecorder() {
        replaceNodeFieldOperations(kType, previous_);
        current() = nullptr;
        krGFclearKrNode(&node_);
    }
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    // Routes the sender's field of that kind to the recorder's field of the
    // same kind.
    void listenTo(KrNode* sender, int fieldKind, int dataType) {
        // Builds a route from the sender's fieldKind to the same kind on this node. The local
        // route is deleted right after it is passed to krGFcopyAndAddRoute.
        KrRoute* route = krGFnewKrRoute(nullptr, fieldKind, &node_, nullptr, fieldKind, dataType);
        krGFcopyAndAddRoute(&sender->routes, route);
        krGFdeleteKrRoute(route);
    }

    // What arrived since the last call, one "field value" text per event.
    std::vector<std::string> take() { return std::exchange(events_, {}); }

  private:
    static constexpr int kType = krGEWorldInfo;

    static EventRecorder*& current() {
        static EventRecorder* recorder = nullptr;
        return recorder;
    }

    // Returns -1 for any node but the current recorder's. Booleans are read as int and shown as
    // TRUE or FALSE. Floats and times are read as double with %g, so time 2.5 gives "time 2.5".
    // Vectors and rotations print 3 or 4 doubles, nodes print the pointer, and any other type
    // prints "?". snprintf limits the text to 127 characters.
    static int record(KrNode* node, int fieldKind, int dataType, void* value) {
        EventRecorder* self = current();
        if (self == nullptr || node != &self->node_)
            return -1;
        char text[128];
        const char* name = krGFVRMLFieldKind2Str(fieldKind);
        switch (dataType) {
        case krGEsfBool:
            std::snprintf(text, sizeof text, "%s %s", name,
                          *static_cast<int*>(value) != 0 ? "TRUE" : "FALSE");
            break;
        case krGEsfFloat:
        case krGEsfTime:
            std::snprintf(text, sizeof text, "%s %g", name, *static_cast<double*>(value));
            break;
        case krGEsfVec3f: {
            const auto* v = static_cast<double*>(value);
            std::snprintf(text, sizeof text, "%s %g %g %g", name, v[0], v[1], v[2]);
            break;
        }
        case krGEsfRotation: {
            const auto* v = static_cast<double*>(value);
            std::snprintf(text, sizeof text, "%s %g %g %g %g", name, v[0], v[1], v[2], v[3]);
            break;
        }
        case krGEsfNode:
            std::snprintf(text, sizeof text, "%s %p", name, value);
            break;
        default:
            std::snprintf(text, sizeof text, "%s ?", name);
        }
        self->events_.emplace_back(text);
        return 0;
    }

    KrNode node_{};
    NodeFieldOperations previous_;
    std::vector<std::string> events_;
};
