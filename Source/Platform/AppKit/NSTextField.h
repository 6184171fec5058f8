#pragma once

// Single-line text fields, edited in place.
//
// NSTextFieldCell (NSActionCell) -setScrollable: -isScrollable -setLineBreakMode: -lineBreakMode
// NSTextField (NSControl)  -stringValue -setStringValue: -setBordered: -isBordered
//                          -setTextColor: -textColor -setBackgroundColor: -backgroundColor
//                          -selectText: -acceptsFirstResponder -resignFirstResponder
//                          -keyDown: -cut: -copy: -paste: -selectAll:
//                          -textDidBeginEditing: -textDidChange: -textDidEndEditing: -drawRect:
//                          -becomeFirstResponder -currentEditor
// NSTextView (NSView)      the field editor only: -keyDown: -cut: -copy: -paste: -selectAll:
//
// Made first responder, the field hands the role to its field editor (an NSTextView that
// edits it, put over it as a subview; -currentEditor answers it while it is first responder),
// which passes typed keys to the field and performs the editing actions on it. Typing (keyDown: without the Command or Control key)
// replaces the selection: the first change of an editing session sends the field
// "textDidBeginEditing:", every typed character (or deletion) "textDidChange:" with the
// string already updated; Return, Tab or giving up first responder ends the session with
// "textDidEndEditing:". Each of these messages carries an NSNotification whose object is the
// field; the field's own implementations do nothing. stringValue answers nil after
// setStringValue: nil. cut:, copy: and paste: move UTF-8 text through the general pasteboard
// ("public.utf8-plain-text"); copy: and cut: of an empty selection change nothing. A string set
// is kept as given; typed or pasted bytes that start no UTF-8 sequence become U+FFFD. While the
// field is edited its selection is drawn behind the text (light blue in the key window, light
// grey in another), and without a selection the caret (blinking while shown on a display).
// Arrows, Home and End move the caret (Shift extends the selection), Delete deletes forward,
// Command-Z and Shift-Command-Z undo and redo; a click places the caret, a double click
// selects a word, a drag selects. Becoming first responder selects the whole text. A long
// text scrolls to keep the caret in view; not edited, it shows from its start, or its end
// after an ellipsis with NSLineBreakByTruncatingHead. A disabled field greys its text and is
// not edited.

#include <AppKit/NSControl.h>

typedef NSUInteger NSLineBreakMode;
enum : NSUInteger
{
    NSLineBreakByWordWrapping = 0,
    NSLineBreakByCharWrapping = 1,
    NSLineBreakByClipping = 2,
    NSLineBreakByTruncatingHead = 3,
    NSLineBreakByTruncatingTail = 4,
    NSLineBreakByTruncatingMiddle = 5
};

struct NSTextFieldCell : NSActionCell
{
};
struct NSTextView : NSView
{
};
struct NSTextField : NSControl
{
};
