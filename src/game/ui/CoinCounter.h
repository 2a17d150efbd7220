// A coin counter that a player watches fill: when the balance it shows rises (a level's reward,
// a video's coins, a daily prize), coin pictures fly from where the coins were earned to the
// counter and the number counts up to the new balance as they land, each landing with a tick.
// When the balance falls (a purchase) the new number shows at once: coins are never taken
// back by counting down.
//
// It goes on the Text that shows the balance, and whatever writes that text hands it the
// balance through Show(), so the one writer of the text stays in charge of what it means. The
// number shown never leaves the range from the balance it showed before to the new one (it
// never overshoots, never starts from 0), and once the count is over it is the balance it was
// handed. From its creation it shows the stored "TotalCoinsEarned", so a counter on a panel
// that opens with a payment counts up from the balance before it.
//
// Flights and counting run in real time, so they go on over a slowed or paused game. A counter
// that is hidden, or told a balance before it has shown one, shows it at once; hidden mid-count,
// it finishes at once.
#pragma once

#include "game/ui/CanvasPoint.h"
#include "platform/audio.h"
#include "platform/editor_array.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/ui.h"

class CoinCounter : public pt::Behaviour {
  public:
    // Where the coins start: this object's place on the canvas. Empty, or hidden when the coins
    // come, they start from the middle of the screen (where a video's panel was).
    pt::Ref<pt::GameObject> flyFrom;
    // The coin pictures that fly, hidden between flights. Each lies on the counter's canvas
    // under a parent that grows with it (a rectangle stretched over the screen). May be empty:
    // the number still counts.
    pt::EditorArray<pt::Ref<pt::GameObject>> flyingCoins;
    // Real seconds from the payment to the first coin leaving.
    float delay = 0.3f;
    // Real seconds one coin takes to fly.
    float flightTime = 0.6f;
    // Real seconds the number counts over: from the first coin's landing to the last one's.
    float countTime = 0.8f;
    // Played through the flow's sound manager as coins land; empty: silent.
    const pt::AudioClip* landSound = nullptr;

    // Shows `balance` in `text`: through its CoinCounter when it carries one, else written at
    // once.
    static void Show(pt::Text& text, int balance);

    // Counts up (or jumps down) to `balance`.
    void CountTo(int balance);
    // Where the next coins start; for a button's hook before it earns coins.
    void SetFlyFrom(pt::GameObject* from);
    // The number on show, and the balance it is on its way to.
    int shown() const { return shown_; }
    int target() const { return to_; }
    bool counting() const { return running_; }

    void awake() override;
    void update() override;
    void on_disable() override;

    static void reflect(pt::TypeBuilder<CoinCounter>& t);

  private:
    pt::Text& Label();
    void Write(int value);
    // Ends the count on `balance`, the coins hidden.
    void Finish(int balance);
    void HideCoins();
    // Where the coins leave from and land, on the counter's canvas.
    void FindEnds();
    void Fly(pt::GameObject& coin, int index, float t);

    int shown_ = 0;
    int from_ = 0;
    int to_ = 0;
    bool hasValue_ = false;
    bool running_ = false;
    double elapsed_ = 0;  // real seconds since the payment
    int landed_ = 0;      // coins landed so far
    // The flight's ends.
    CanvasPoint source_;
    CanvasPoint destination_;
    bool canFly_ = false;
};
