#pragma once
// A still picture of one car's engine compartment (the diner shows an opponent's): the fitted
// engine, manifold and carburettors with their screws or bolts over the bay's backdrop, in a
// dialog that any click or Escape closes. It reads the car only while it is built.
#include <functional>
#include <memory>
#include <vector>

class Bitmap;
class Car;
class Dialog;
class State;

class EngineBayView {
  public:
    EngineBayView(Car& car, State& state, std::function<void()> close);
    ~EngineBayView();
    EngineBayView(const EngineBayView&) = delete;
    EngineBayView& operator=(const EngineBayView&) = delete;

    Dialog* GetDialog() const { return dialog_.get(); }

  private:
    std::unique_ptr<Dialog> dialog_;
    // Copies of the pictures the view shows, so that opening and closing it never shows or
    // hides a picture the garage is using.
    std::vector<std::unique_ptr<Bitmap>> pictures_;
};
