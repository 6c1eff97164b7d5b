# The edit mode's steps of a surface session, read by surface-session.sh once the host runs beside it (its
# helpers, $work, $prefix, $pointer and $walk are there), on one output, HEADLESS-1, of 1280 x 800 points,
# with a keyboard on the seat (wtype's):
#   edit-gallery  one small Now widget at the top-left corner, 24 points in, and an empty store. A right-click
#                 on it and "Edit Widgets…" from its menu open the gallery: gallery.png (HEADLESS-1),
#                 gallery-now.png (the medium Now preview, where the host says it shows it) beside
#                 ref-gallery-now.png (`render` of the gallery's preview), editing-on (the bus's Editing);
#                 a click on "Add Now, medium" leaves list-added.json, and the added widget is waited for
#                 where that list places it; the small Add preview dragged out of the gallery, pressed 40
#                 points into it and let go at (1100, 400), leaves list-dropped.json; typing "talk" leaves
#                 kept-talk (the host's words on what the search keeps), gallery-talk.png and catalog.json;
#                 a click on the wallpaper ends edit mode: editing-off.
#   edit-arrange  two small Now widgets at the top-left corner, A 24 points in and B 424 points down, edit mode
#                 from `widgets edit`. A dragged 200 points right: desktop-dragged.json; A dragged onto B:
#                 desktop-onto.json; from the search field, Tab (to A, the first widget), Right three times:
#                 desktop-keys.json; Delete: desktop-deleted.json; Ctrl+Z: desktop-undone.json and
#                 edit-mode.png; Escape ends edit mode. A's menu, from a right-click, resizes it to medium:
#                 desktop-resized.json; a click on its add link opens it, and one on its transparent
#                 top-left corner reaches the window below (clicks.out). In edit mode again, once HEADLESS-2
#                 has come, B dragged onto it: desktop-other-output.json.
#   edit-hostile  one small Now widget, the extension behind hostile-extension.py offering 200 strangers and
#                 refusing every preview; the gallery opened and closed with `widgets edit`: gallery-hostile.png,
#                 editing-off.
#   edit-full     30 small Now widgets, filling HEADLESS-1; the small Add preview dragged out of the gallery onto
#                 them: told.txt (what screen readers were told), list-full.json.
#   edit-polish   one small Now widget, the session in Polish (pl_PL.UTF-8 from the locale beside this script):
#                 the widget's menu, menu.txt (its items as the host logs them), and from its first item the
#                 gallery, as AT-SPI reads it: dialog.json (its name and its push buttons' names).
#   edit-a11y     one small Now widget; ShowGallery over the bus; through AT-SPI alone (a11y-edit.py): the
#                 button "Add Talk, small" invoked, list-a11y-added.json; "Move down" of the new widget's
#                 panel, list-a11y-moved.json, actions.json (the actions it offers); "Remove",
#                 list-a11y-removed.json; and what screen readers were told, told.txt.
edit_box="1280 800"
# Waits for the next line matching $1: one more than there are now. Call as: before=$(times_logged X); ...; next_seen X $before
next_seen() { seen_times "$1" $(($2 + 1)); }
# Where the gallery showed the preview of kind $1 in family $2: its top-left corner, in layout points.
preview_at() { sed -n "s/.*the gallery shows $1 ($2) at \([0-9-]*\), \([0-9-]*\)$/\1 \2/p" "$work/host.log" | tail -1; }
# The middle of the menu's item $1, the menu opened by a click at $2, $3.
menu_item() {
  local x y width height
  read -r x y width height < <(sed -n "s/.*the menu shows \"$1\" at \([0-9]*\), \([0-9]*\) (\([0-9]*\) x \([0-9]*\)).*/\1 \2 \3 \4/p" "$work/host.log" | tail -1)
  echo $(($2 + x + width / 2)) $(($3 + y + height / 2))
}
editing() { busctl --user get-property org.desktopplatform.WidgetCenter /org/desktopplatform/WidgetCenter org.desktopplatform.WidgetCenter Editing; }
widgets_list() { "$prefix/bin/nesk-widget-host" widgets list --json >"$work/$1"; }
# Waits until desktop.json differs from $1 (a copy of it), 10 s at most, then keeps it as $2.
until_written() {
  for _ in $(seq 100); do
    cmp -s "$work/desktop.json" "$1" || { cp "$work/desktop.json" "$work/$2"; return 0; }
    sleep 0.1
  done
  echo "desktop.json stayed as it was (waiting for $2)" >&2
  cat "$work/host.log" >&2
  return 1
}
wallpaper=204060

seen "start of every widget: asked"
settled

if [ "$steps" = edit-gallery ]; then
  "$pointer" $edit_box right 60 60
  seen "the menu of widget"
  settled
  "$pointer" $edit_box click $(menu_item "Edit Widgets…" 60 60)
  seen "the gallery shows every preview"
  settled
  editing >"$work/editing-on"
  grim -o HEADLESS-1 "$work/gallery.png"
  "$prefix/bin/nesk-widget-host" --memory-limit 512 render com.brolt.nesk.widget.now --family medium --scale 1 --request snapshot --preview \
    -o "$work/ref-gallery-now.png" >/dev/null
  read -r width height < <(png_size "$work/ref-gallery-now.png")
  read -r x y < <(preview_at com.brolt.nesk.widget.now medium)
  grim -g "$x,$y ${width}x$height" "$work/gallery-now.png"


  "$pointer" $edit_box click $((x + width / 2)) $((y + height / 2))
  seen "told screen readers: Now added"
  widgets_list list-added.json
  # The new widget shows where the list places it (its top edge lies above the gallery).
  read -r added_x added_y < <(/usr/bin/python3 -c 'import json, sys; w = json.load(open(sys.argv[1]))[-1]; print(int(w["x"]), int(w["y"]))' \
    "$work/list-added.json")
  until_pixel $((added_x + 24)) $((added_y + 8)) not $wallpaper

  read -r x y < <(preview_at com.brolt.nesk.widget.add small)
  "$pointer" $edit_box drag $((x + 40)) $((y + 40)) 1100 400 12
  seen "told screen readers: Add added"
  widgets_list list-dropped.json
  settled

  wtype talk
  seen 'the gallery keeps [0-9]* of [0-9]* widgets for "talk"'
  grep -o 'the gallery keeps [0-9]* of [0-9]* widgets for "talk"' "$work/host.log" | tail -1 >"$work/kept-talk"
  settled
  grim -o HEADLESS-1 "$work/gallery-talk.png"
  "$prefix/bin/nesk-widget-host" widgets catalog --json >"$work/catalog.json"

  # The wallpaper, beside the gallery and the widgets.
  "$pointer" $edit_box click 1200 760
  seen "done editing the desktop's widgets"
  editing >"$work/editing-off"
  exit 0
fi

if [ "$steps" = edit-arrange ]; then
  "$prefix/bin/nesk-widget-host" widgets edit
  seen "the gallery shows every preview"
  settled
  cp "$work/desktop.json" "$work/desktop-before.json"
  # A, at (24, 24) and 170 points a side, pressed at its middle and dragged 200 points right.
  "$pointer" $edit_box drag 109 109 309 109 10
  until_written "$work/desktop-before.json" desktop-dragged.json
  seen "told screen readers: Now moved to"
  settled
  # Dragged from where it is now onto B, at (24, 424): pressed 16 points in from its left edge, clear of the
  # gallery.
  read -r a_x a_y < <(/usr/bin/python3 -c 'import json, sys; w = json.load(open(sys.argv[1]))["widgets"][0]; print(int(w["x"]), int(w["y"]))' \
    "$work/desktop-dragged.json")
  "$pointer" $edit_box drag $((a_x + 16)) $((a_y + 85)) 40 509 12
  until_written "$work/desktop-dragged.json" desktop-onto.json
  settled

  # The keyboard alone: from the search field to A, then three steps right.
  moved=$(times_logged "told screen readers: Now moved to")
  wtype -k Tab
  seen "the keyboard is on widget"
  wtype -k Right
  wtype -k Right
  wtype -k Right
  seen_times "told screen readers: Now moved to" $((moved + 3))
  for _ in $(seq 100); do
    [ "$(/usr/bin/python3 -c 'import json, sys; a, b = (json.load(open(f))["widgets"][0]["x"] for f in sys.argv[1:]); print(int(a - b))' \
      "$work/desktop.json" "$work/desktop-onto.json")" = 24 ] && break
    sleep 0.1
  done
  cp "$work/desktop.json" "$work/desktop-keys.json"
  wtype -k Delete
  seen "told screen readers: Now removed"
  until_written "$work/desktop-keys.json" desktop-deleted.json
  wtype -M ctrl z -m ctrl
  seen "told screen readers: Now brought back"
  until_written "$work/desktop-deleted.json" desktop-undone.json
  settled
  grim -o HEADLESS-1 "$work/edit-mode.png"
  wtype -k Escape
  seen "done editing the desktop's widgets"
  settled

  # A's menu, outside edit mode: its other size.
  read -r a_x a_y < <(/usr/bin/python3 -c 'import json, sys; w = json.load(open(sys.argv[1]))["widgets"][0]; print(int(w["x"]), int(w["y"]))' \
    "$work/desktop-undone.json")
  menus=$(times_logged "the menu of widget")
  "$pointer" $edit_box right $((a_x + 85)) $((a_y + 120))
  next_seen "the menu of widget" "$menus"
  settled
  cp "$work/desktop.json" "$work/desktop-unresized.json"
  "$pointer" $edit_box click $(menu_item Medium $((a_x + 85)) $((a_y + 120)))
  until_written "$work/desktop-unresized.json" desktop-resized.json
  seen "showing 2 widgets and the controls"
  settled
  # As always outside edit mode: its add link opens, its transparent corner reaches the window below.
  "$below" '#204060' >"$work/clicks.out" &
  for _ in $(seq 100); do grep -q ready "$work/clicks.out" && break; sleep 0.1; done
  "$pointer" $edit_box click $((a_x + 292)) $((a_y + 34)) click $((a_x + 1)) $((a_y + 1))
  logged "opened nesk://add"
  for _ in $(seq 100); do [ "$(grep -c '^click' "$work/clicks.out")" -ge 1 ] && break; sleep 0.1; done

  # Onto another output: HEADLESS-2 comes (640 x 480, right of HEADLESS-1), and B, at (24, 424), is
  # dragged from its middle to (1480, 200) of the layout, 200 points into HEADLESS-2.
  "$prefix/bin/nesk-widget-host" widgets edit
  seen "editing the desktop's widgets"
  swaymsg -q create_output
  seen "on the desktop (2 outputs)"
  settled
  cp "$work/desktop.json" "$work/desktop-one-output.json"
  "$pointer" 1920 800 drag 109 509 1480 200 16
  until_written "$work/desktop-one-output.json" desktop-other-output.json
  exit 0
fi

if [ "$steps" = edit-a11y ]; then
  busctl --user call org.desktopplatform.WidgetCenter /org/desktopplatform/WidgetCenter org.desktopplatform.WidgetCenter ShowGallery
  seen "the gallery shows every preview"
  /usr/bin/python3 "$(dirname "$0")/a11y-edit.py" press "Add Talk, small"
  seen "told screen readers: Talk added"
  widgets_list list-a11y-added.json
  /usr/bin/python3 "$(dirname "$0")/a11y-edit.py" actions Talk >"$work/actions.json"
  /usr/bin/python3 "$(dirname "$0")/a11y-edit.py" act Talk "Move down"
  seen "told screen readers: Talk moved to"
  widgets_list list-a11y-moved.json
  /usr/bin/python3 "$(dirname "$0")/a11y-edit.py" act Talk Remove
  seen "told screen readers: Talk removed"
  widgets_list list-a11y-removed.json
  /usr/bin/python3 "$(dirname "$0")/a11y-edit.py" told >"$work/told.txt"
  exit 0
fi
if [ "$steps" = edit-hostile ]; then
  # The gallery over an extension offering 200 strangers with long names and refusing every preview: it
  # shows, and goes.
  "$prefix/bin/nesk-widget-host" widgets edit
  seen "the gallery shows every preview"
  settled
  grim -o HEADLESS-1 "$work/gallery-hostile.png"
  "$prefix/bin/nesk-widget-host" widgets edit --done
  seen "done editing the desktop's widgets"
  editing >"$work/editing-off"
  exit 0
fi
if [ "$steps" = edit-full ]; then
  # The small Add preview dragged out onto an output that 30 small widgets fill.
  "$prefix/bin/nesk-widget-host" widgets edit
  seen "the gallery shows every preview"
  settled
  read -r x y < <(preview_at com.brolt.nesk.widget.add small)
  "$pointer" $edit_box drag $((x + 40)) $((y + 40)) 1200 720 12
  seen "told screen readers: "
  grep -o 'told screen readers: .*' "$work/host.log" >"$work/told.txt"
  widgets_list list-full.json
  exit 0
fi
if [ "$steps" = edit-polish ]; then
  "$pointer" $edit_box right 60 60
  seen "the menu of widget"
  grep -o 'the menu shows "[^"]*"' "$work/host.log" >"$work/menu.txt"
  "$pointer" $edit_box click $(menu_item "Edytuj widżety…" 60 60)
  seen "the gallery shows every preview"
  /usr/bin/python3 "$(dirname "$0")/a11y-edit.py" dialog >"$work/dialog.json"
  exit 0
fi
echo "no such edit step: $steps" >&2
exit 1
