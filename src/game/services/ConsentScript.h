// The consent step: records the user's consent for advertising and starts the rewarded video
// service with it. On the first run consent is recorded as given without asking.
#pragma once

#include "platform/object.h"

class ConsentScript : public pt::Behaviour {
  public:
    void start() override;

    // Records consent, then starts the service unless its initialisation has completed.
    void Yes();
    void InitilizedSDKs(bool consent);

    static void reflect(pt::TypeBuilder<ConsentScript>& t) {
        t.op("Yes", &ConsentScript::Yes).op("InitilizedSDKs", &ConsentScript::InitilizedSDKs);
    }
};
