#pragma once

// Polymorphic base of the graph component with nothing but a virtual destructor. Nothing derives
// from it or creates it; it is kept so that the component's class set stays complete.
class CGraphInterface {
public:
    virtual ~CGraphInterface() = default;
};
