#pragma once

// NSResponder              -nextResponder -setNextResponder: -acceptsFirstResponder (NO)
//                          -becomeFirstResponder (YES) -resignFirstResponder (YES)
//
// A view's next responder is its superview (the window for a content view), set when it
// is added.

#include <Foundation/Foundation.h>

struct NSResponder : NSObject
{
};
